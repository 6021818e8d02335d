#pragma once

#include "PureFormat.h"

#include <exception>

#include <QByteArray>
#include <QString>

// Base of all exceptions of the system's own code. The message is built with
// FormatWithObjects, so objects render as their Info text.
class EPureException : public std::exception {
public:
    explicit EPureException(QString message);
    template <class... Args>
    requires(sizeof...(Args) > 0) EPureException(QStringView format, const Args&... args)
        : EPureException(FormatWithObjects(format, args...)) {}

    [[nodiscard]] const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// Contract violations and programming errors.
class EPureError : public EPureException {
public:
    using EPureException::EPureException;
};

class EPureAssertionFailed : public EPureError {
public:
    using EPureError::EPureError;
};

class EPureEncryptionError : public EPureError {
public:
    using EPureError::EPureError;
};

class EPureConversionError : public EPureError {
public:
    using EPureError::EPureError;
};

// "%s: %s" with the class name and message for the system's own and standard exceptions,
// "Non-standard exception: %s" for anything else. Call it inside a catch block.
[[nodiscard]] QString ExceptionText(const std::exception_ptr& exception);
[[nodiscard]] QString ExceptionText(const std::exception& exception);

// A file or folder operation that the system refused (open, read, write, create).
class EPureFileError : public EPureException {
public:
    using EPureException::EPureException;
};
