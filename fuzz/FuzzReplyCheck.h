#pragma once

// What the reply targets share: the body decoded and parsed the way the evaluator does it, and
// the list of exceptions that are the expected answer to a bad reply. Anything else that
// escapes a reader (an assertion, a library exception) is a finding.

#include "EPureException.h"
#include "KapiExceptions.h"
#include "TKapiJson.h"
#include "TPureData.h"
#include "TPureEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>

inline YKapiJson ParseReplyBody(const std::uint8_t* data, std::size_t size) {
    const YPureData body = DataFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return TKapiJson::Parse(body->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble));
}

// Runs a reader; a reading error is fine, any other exception aborts with its text.
template <class Read>
bool ReadsOrRejects(Read&& read) {
    try {
        read();
        return true;
    } catch (const EJsonReadingError&) {
    } catch (const EKapiJsonParsingError&) {
    } catch (const EKapiInvalidKelvoResponse&) {
    } catch (const EPureConversionError&) {
        // Bytes that are not UTF-8, Base64 that is not Base64, a version that is not a version.
    }
    return false;
}

[[noreturn]] inline void FuzzFinding(const char* what) {
    fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}
