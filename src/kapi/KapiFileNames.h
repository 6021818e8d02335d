#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Installation files are often carried to other computers, so their names follow the rules of
// the strictest common file system: no control characters (C0, DEL, C1) and none of
// " * / : < > ? \ |.
[[nodiscard]] bool IsForbiddenFileNameChar(QChar c) noexcept;

// A name that can be joined to a folder path and stays a file inside that folder: not empty,
// not "." or "..", and without forbidden characters (so without "/").
[[nodiscard]] bool IsUsableFileName(QStringView name) noexcept;

// The last name of the path without trailing "/" ("Program" for "/home/u/Program/"); the root
// as "/". The name a folder is shown by in messages.
[[nodiscard]] QString FolderDisplayName(const QString& path);

// The name as the user will see it: every "%" followed by two hexadecimal digits becomes that
// byte (once: "%2541" gives "%41"), other text stays. Empty when the bytes are not UTF-8 (an
// overlong or cut sequence could hide a "/") or when a control character results; the caller
// still checks the result with IsUsableFileName.
[[nodiscard]] QString PercentDecodedFileName(QStringView written);
