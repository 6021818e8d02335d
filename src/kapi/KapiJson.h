#pragma once

#include <cstdint>

#include <QDate>
#include <QString>
#include <QStringView>

#include <nlohmann/json_fwd.hpp>

// Members keep the order in which they were added, and that is the order they are written in.
using TJsonValue = nlohmann::ordered_json;

// The reading routines decide what counts as a valid server reply: each raises
// EJsonReadingError with a message that names what was expected and what was read.

// "object", "array", "string", "number", "true", "false" or "null".
[[nodiscard]] QString JsonTypeName(const TJsonValue& value);

// The member's value, null when the object has no such member (a JSON null is found).
[[nodiscard]] const TJsonValue* FindJsonValue(const TJsonValue& object, QStringView name);
// The member's value; a missing member raises.
[[nodiscard]] const TJsonValue& GetJsonValue(const TJsonValue& object, QStringView name);

// The add routines append a member; a name the object already has is a programming error.
TJsonValue& AddJsonString(TJsonValue& object, QStringView name, QStringView text);
void AddJsonInteger(TJsonValue& object, QStringView name, std::int32_t number);
// A new empty object member.
TJsonValue& AddJsonObject(TJsonValue& object, QStringView name);
TJsonValue& AddJsonValue(TJsonValue& object, QStringView name, TJsonValue value);

// The item at a zero-based index.
[[nodiscard]] const TJsonValue& JsonArrayItem(const TJsonValue& array, int index);

[[nodiscard]] const TJsonValue& JsonAsObject(const TJsonValue& value);
[[nodiscard]] const TJsonValue& JsonAsArray(const TJsonValue& value);
// The text of a JSON string (any other kind raises), trimmed unless keepBlanks; an empty
// result raises when required.
[[nodiscard]] QString JsonAsString(const TJsonValue& value, bool keepBlanks, bool required);
[[nodiscard]] bool JsonAsBoolean(const TJsonValue& value);
// A JSON integer number in the signed 32-bit range; fractions and larger numbers raise.
[[nodiscard]] std::int32_t JsonAsInteger(const TJsonValue& value);
// A JSON integer number in the signed 64-bit range (file sizes); fractions and larger numbers raise.
[[nodiscard]] std::int64_t JsonAsInt64(const TJsonValue& value);
// A date from a string "yyyy-mm-dd"; spaces anywhere in it are ignored.
[[nodiscard]] QDate JsonAsDate(const TJsonValue& value);
