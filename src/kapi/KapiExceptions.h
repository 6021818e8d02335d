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
