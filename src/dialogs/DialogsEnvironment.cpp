/*
 * Keeps the two process-wide settings the dialogs read, the main window and the address opener, in
 * file-level globals, and supplies the standard font.
 */
#include "DialogsEnvironment.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Main thread only, like every widget.
QPointer<QWidget> gMainWindow;
TUrlOpener gUrlOpener;

} // namespace

QFont StandardDialogFont() {
    QFont font(u"Segoe UI"_s);
    font.setPointSize(9);
    return font;
}

void SetApplicationMainWindow(QWidget* window) {
    gMainWindow = window;
}

QWidget* ApplicationMainWindow() {
    return gMainWindow.data();
}

void SetUrlOpener(TUrlOpener opener) {
    gUrlOpener = std::move(opener);
}

// An opener that was never set, or was set to an empty function, falls back to QDesktopServices.
void OpenUrlThroughShell(const QUrl& url) {
    if (gUrlOpener)
        gUrlOpener(url);
    else
        QDesktopServices::openUrl(url);
}
