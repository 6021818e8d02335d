#pragma once

#include "EPureException.h"
#include "KapiJson.h"

#include <QString>

#include <nlohmann/json.hpp>

// A JSON value from its text; test data is always valid JSON.
inline TJsonValue Json(const char* text) {
    return TJsonValue::parse(text);
}

// "" when the action succeeds, else "ClassName: message" of what it raised: the form in which
// the session reports a reading failure.
template <class Action>
QString RaisedBy(Action action) {
    try {
        action();
        return {};
    } catch (const std::exception& error) {
        return ExceptionText(error);
    }
}
