#include "WizardPictures.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

// A static library's resources are registered only when something asks for them. Outside any
// namespace: Q_INIT_RESOURCE declares the registration function where it stands.
static void EnsureWizardResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(wizard);
        return true;
    }();
    Q_UNUSED(registered);
}

QString SpinnerPicturePath() {
    EnsureWizardResources();
    return u":/wizard/spinner.gif"_s;
}

QPixmap MakerLogo() {
    EnsureWizardResources();
    return QPixmap(u":/wizard/velmora-logo.png"_s);
}

QIcon ProgramIcon() {
    EnsureWizardResources();
    QIcon icon;
    icon.addFile(u":/wizard/tandrel-icon-48.png"_s, QSize(48, 48));
    icon.addFile(u":/wizard/tandrel-icon-256.png"_s, QSize(256, 256));
    return icon;
}
