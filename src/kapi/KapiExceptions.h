#pragma once

#include "EPureException.h"

// A JSON value of a reply that is missing or of the wrong kind or form.
class EJsonReadingError : public EPureException {
public:
    using EPureException::EPureException;
};

// A reply text that is not a JSON object.
class EKapiJsonParsingError : public EPureException {
public:
    using EPureException::EPureException;
};

// A reply that is well-formed JSON but cannot be used (a link without a usable file name, an
// error report without identifier, a download preparation without links or start file).
class EKapiInvalidKelvoResponse : public EPureException {
public:
    using EPureException::EPureException;
};

// The target folder of the installation files, or one of its parents, cannot be created.
class ECreateDirectoryPathError : public EPureException {
public:
    using EPureException::EPureException;
};

// The list of installation files names one file twice: saving would silently keep only the
// last of them.
class EKapiDuplicateFileName : public EPureException {
public:
    using EPureException::EPureException;
};

// Ends work that was cancelled; the caller is told nothing.
class EKapiAbort : public EPureException {
public:
    EKapiAbort()
        : EPureException(QStringLiteral("Operation aborted")) {}
};
