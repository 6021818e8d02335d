#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Whole-file reading and writing. Failures of the system raise EPureFileError with the system's
// own message; a write never ends silently short (a full disk raises).

// The whole file; a file larger than maximumSize raises.
[[nodiscard]] QByteArray ReadWholeFile(const QString& path, qsizetype maximumSize);

// Creates or truncates the file (or, with append, adds at its end) and writes the bytes. mode gives
// the permissions of a newly created file.
void WriteWholeFile(const QString& path, QByteArrayView bytes, bool append, unsigned mode);

// Replaces the file in one step: the bytes go to a new temporary file in the same folder (created
// exclusively with the final mode, so nothing planted there is followed or widened), are flushed to
// the disk and the temporary file is renamed over the target. On every failure the temporary file
// is removed and the previous target is left as it was. owner names the class in the error texts.
void ReplaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode, QStringView owner);
