#pragma once

#include <functional>

#include <QFont>

class QUrl;
class QWidget;

// What the dialogs need to know about the program around them.

// The font of the program's windows and dialogs: "Segoe UI" 9 pt where it is installed; Qt picks
// the nearest installed family elsewhere.
[[nodiscard]] QFont StandardDialogFont();

// The application's main window, over which dialogs are centred; null while there is none. Only
// a guarded pointer is kept, so a destroyed window simply counts as none.
void SetApplicationMainWindow(QWidget* window);
[[nodiscard]] QWidget* ApplicationMainWindow();

// Opens a web or mail address in the desktop's browser or mail program. The default goes through
// QDesktopServices; a replacement (the platform layer, a test) takes over for the whole process.
using TUrlOpener = std::function<void(const QUrl& url)>;
void SetUrlOpener(TUrlOpener opener);
void OpenUrlThroughShell(const QUrl& url);
