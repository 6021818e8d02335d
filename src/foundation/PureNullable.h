#pragma once

#include <cstdint>
#include <limits>

#include <QChar>
#include <QString>
#include <QStringView>

// Plain values whose type reserves one value as "no value". They travel where an object
// would be too heavy: list texts, dictionary values, record fields read from the server.
using NullableInteger = std::int32_t;
using NullableString = QString;
using NullableChar = QChar;

inline constexpr NullableInteger PureNullInteger = std::numeric_limits<std::int32_t>::min();
inline constexpr QChar PureNullChar{};

// The marker text that stands for a missing string.
[[nodiscard]] inline NullableString PureNullString() {
    return QStringLiteral("{NULLstring}");
}
[[nodiscard]] inline bool PureIsNullString(QStringView text) noexcept {
    return text == u"{NULLstring}";
}
