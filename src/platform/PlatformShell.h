#pragma once

#include <functional>

#include <QString>

class QObject;

// Opening things the way the user's desktop does. Results arrive on the main thread, never
// inside the call, and only while the context object lives: a page that is gone is not called.
using TShellResult = std::function<void(bool succeeded)>;

// Opens a file or an address with the program the user chose for its kind. Returns whether
// the opener could be started; done learns whether it opened the item. An opener that is still
// busy after a few seconds runs the program itself and counts as a success. A failure is not
// reported to the user here: the caller knows what to tell.
bool OpenWithShell(const QString& fileOrAddress);
bool OpenWithShell(const QString& fileOrAddress, const QObject* context, TShellResult done);

// Shows a folder in the user's file manager, or opens it with the shell when no file manager
// offers to show it.
void ShowFolderInFileManager(const QString& folderPath);
void ShowFolderInFileManager(const QString& folderPath, const QObject* context, TShellResult done);
