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

QString SpinnerPicturePath(qreal devicePixelRatio) {
    EnsureWizardResources();
    return devicePixelRatio > 1.0 ? u":/wizard/spinner@2x.gif"_s : u":/wizard/spinner.gif"_s;
}

QPixmap MakerLogo(qreal devicePixelRatio) {
    EnsureWizardResources();
    if (devicePixelRatio <= 1.0)
        return QPixmap(u":/wizard/velmora-logo.png"_s);
    // Drawn at twice the size; the ratio keeps it at its place's size on the screen.
    QPixmap logo(u":/wizard/velmora-logo@2x.png"_s);
    logo.setDevicePixelRatio(2.0);
    return logo;
}

QIcon ProgramIcon() {
    EnsureWizardResources();
    QIcon icon;
    icon.addFile(u":/wizard/tandrel-icon-48.png"_s, QSize(48, 48));
    icon.addFile(u":/wizard/tandrel-icon-256.png"_s, QSize(256, 256));
    return icon;
}
