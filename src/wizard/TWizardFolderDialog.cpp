#include "TWizardFolderDialog.h"

#include "Pure.h"
#include "PureLogs.h"
#include "SavingFolders.h"
#include "TPureLog.h"
#include "Wizard.h"
#include "WizardColours.h"
#include "WizardFolders.h"
#include "WizardTexts.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString OpeningFolder() {
    QString desktop = DesktopFolderPath();
    ForceFolders(desktop);
    return desktop;
}

} // namespace

TWizardFolderDialog::TWizardFolderDialog(QWidget* parent)
    : QFileDialog(parent, FolderDialogTitle, OpeningFolder()) {
    setObjectName(u"FolderDialog"_s);
    // The wizard's own palette, as the window's.
    setPalette(WizardPalette());
    // Qt's own dialog, so that the choice can be checked before it closes.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
}

QString TWizardFolderDialog::SelectFolder(QWidget* parent) {
    TWizardFolderDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString path = dialog.selectedFiles().value(0);
    AppLog().Info(u"SelectFolderUsingModernDialog: \"%s\"", path);
    return path;
}

void TWizardFolderDialog::accept() {
    // Only an existing folder can be chosen here; a new one is made with the dialog's button.
    QString path = selectedFiles().value(0);
    if (!QFileInfo(path).isDir())
        path.clear();
    AppLog().Info(u"ModernFolderDialogClickOK: \"%s\"", path);
    if (path.isEmpty()) {
        ShowTitledWarning(TitledUnusableLocation);
        return;
    }
    if (!IsUsableFolder(path)) {
        ShowTitledWarning(NotEmptyMessage(path, FolderDialogNewFolderButton));
        return;
    }
    QFileDialog::accept();
}
