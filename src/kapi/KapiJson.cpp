/*
 * Wraps nlohmann::ordered_json in routines for reading and building server messages. Readers check
 * the kind of a value and raise EJsonReadingError naming what was expected and what was read.
 * Writers add members in order and assert when a name is added twice. Names come in as QStringView
 * and become UTF-8 std::string keys, and string values are turned back from UTF-8 into QString.
 */
#include "KapiJson.h"

#include "KapiExceptions.h"
#include "Pure.h"
#include "PureAssert.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace {

std::string Key(QStringView name) {
    // The library keys its objects by std::string, so member names are matched as UTF-8 bytes.
    return name.toUtf8().toStdString();
}

QString TextOf(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Digits only: a sign or a hexadecimal prefix is no part of a date.
bool ReadNumber(QStringView digits, int& number) {
    // Each digit shifts the number one place: "0415" gives 415. Callers pass at most four digits,
    // so the int cannot overflow.
    number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    return true;
}

} // namespace

QString JsonTypeName(const TJsonValue& value) {
    switch (value.type()) {
    case TJsonValue::value_t::object:
        return QStringLiteral("object");
    case TJsonValue::value_t::array:
        return QStringLiteral("array");
    case TJsonValue::value_t::string:
        return QStringLiteral("string");
    case TJsonValue::value_t::number_integer:
    case TJsonValue::value_t::number_unsigned:
    case TJsonValue::value_t::number_float:
        return QStringLiteral("number");
    case TJsonValue::value_t::boolean:
        // Booleans are named by their value, so a message reads, say, "String expected but true
        // read".
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Null, and the library's binary and discarded kinds, which neither parsing nor the
        // add routines produce.
        return QStringLiteral("null");
    }
}

const TJsonValue* FindJsonValue(const TJsonValue& object, QStringView name) {
    PURE_ASSERT(object.is_object());
    const auto member = object.find(Key(name));
    // The pointer refers into the object and stays valid only while that object is not changed.
    return member == object.end() ? nullptr : &*member;
}

const TJsonValue& GetJsonValue(const TJsonValue& object, QStringView name) {
    const TJsonValue* value = FindJsonValue(object, name);
    if (!value)
        throw EJsonReadingError(u"Pair with name \"%s\" is missing in object", name);
    return *value;
}

TJsonValue& AddJsonString(TJsonValue& object, QStringView name, QStringView text) {
    return AddJsonValue(object, name, text.toUtf8().toStdString());
}

void AddJsonInteger(TJsonValue& object, QStringView name, std::int32_t number) {
    AddJsonValue(object, name, number);
}

TJsonValue& AddJsonObject(TJsonValue& object, QStringView name) {
    return AddJsonValue(object, name, TJsonValue::object());
}

TJsonValue& AddJsonValue(TJsonValue& object, QStringView name, TJsonValue value) {
    PURE_ASSERT(object.is_object());
    std::string key = Key(name);
    // Adding a member twice would silently keep only one value: a programming error.
    if (object.contains(key))
        PureAssertionFailed(
            FormatWithObjects(u"Pair with name \"%s\" already exists", name).toUtf8().constData(), __FILE__,
            __LINE__);
    // emplace returns an iterator and a flag. The iterator's value is the stored member, so
    // callers such as AddJsonObject can fill a nested object in place.
    return object.emplace(std::move(key), std::move(value)).first.value();
}

const TJsonValue& JsonArrayItem(const TJsonValue& array, int index) {
    PURE_ASSERT(array.is_array());
    // The negative test comes first so the cast to size_t cannot wrap -1 into a huge index.
    if (index < 0 || std::size_t(index) >= array.size())
        throw EJsonReadingError(u"Array index %d out of bounds", index);
    return array[std::size_t(index)];
}

const TJsonValue& JsonAsObject(const TJsonValue& value) {
    if (!value.is_object())
        throw EJsonReadingError(u"Object expected but %s read", JsonTypeName(value));
    return value;
}

const TJsonValue& JsonAsArray(const TJsonValue& value) {
    if (!value.is_array())
        throw EJsonReadingError(u"Array expected but %s read", JsonTypeName(value));
    return value;
}

QString JsonAsString(const TJsonValue& value, bool keepBlanks, bool required) {
    if (!value.is_string())
        throw EJsonReadingError(u"String expected but %s read", JsonTypeName(value));
    QString text = TextOf(value.get_ref<const std::string&>());
    // Trimming happens before the required check, so "  " becomes empty and raises when required
    // unless keepBlanks keeps it as it is.
    if (!keepBlanks)
        text = Trimmed(text);
    if (required && text.isEmpty())
        throw EJsonReadingError(QStringLiteral("String cannot be empty"));
    return text;
}

bool JsonAsBoolean(const TJsonValue& value) {
    if (!value.is_boolean())
        throw EJsonReadingError(u"Bool expected but %s read", JsonTypeName(value));
    return value.get<bool>();
}

std::int32_t JsonAsInteger(const TJsonValue& value) {
    if (!value.is_number())
        throw EJsonReadingError(u"Int expected but %s read", JsonTypeName(value));
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The library stores non-negative integers as unsigned and negative ones as signed. 2147483648
    // arrives unsigned, exceeds kMax and raises, while -5 arrives signed and is returned. Floats
    // match neither branch, so even 1.0 raises.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(kMax))
            return std::int32_t(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= kMin && number <= kMax)
            return std::int32_t(number);
    }
    // dump prints the number as JSON text, so the message shows exactly what the server sent.
    throw EJsonReadingError(u"Cannot convert number %s to pascal integer", value.dump());
}

std::int64_t JsonAsInt64(const TJsonValue& value) {
    if (!value.is_number())
        throw EJsonReadingError(u"Int expected but %s read", JsonTypeName(value));
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(number);
    } else if (value.is_number_integer()) {
        // A signed integer from the library is already 64-bit, so it needs no range test.
        return value.get<std::int64_t>();
    }
    throw EJsonReadingError(u"Cannot convert number %s to 64-bit integer", value.dump());
}

QDate JsonAsDate(const TJsonValue& value) {
    if (!value.is_string())
        throw EJsonReadingError(u"Date string in format \"yyyy-mm-dd\" expected but %s read",
                                JsonTypeName(value));
    const QString text = TextOf(value.get_ref<const std::string&>());
    // Spaces are dropped anywhere before the length test, so spaces around the dashes still leave
    // the ten characters "yyyy-mm-dd".
    const QString compact = QString(text).remove(u' ');
    int year = 0;
    int month = 0;
    int day = 0;
    const QStringView digits(compact);
    // The && chain stops at the first failure, so the digits are read only when the length and
    // both dashes fit. A month of 13 still parses, but QDate rejects it, so both cases raise the
    // same message.
    const bool parsed = compact.size() == 10 && compact[4] == u'-' && compact[7] == u'-' &&
                        ReadNumber(digits.mid(0, 4), year) && ReadNumber(digits.mid(5, 2), month) &&
                        ReadNumber(digits.mid(8, 2), day);
    const QDate date(year, month, day);
    if (!parsed || !date.isValid())
        throw EJsonReadingError(u"Cannot convert \"%s\" to date in format \"yyyy-mm-dd\"", text);
    return date;
}
