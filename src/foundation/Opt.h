#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>

#include <QString>

// Reading an optional value that is absent. Not a contract violation of the library: records
// read from the server may lack a field, and the reader decides.
class EOptionalError final : public std::exception {
public:
    EOptionalError() = default;
    [[nodiscard]] QString Message() const { return QStringLiteral("Optional value not HasValue."); }
    const char* what() const noexcept override { return "Optional value not HasValue."; }
};

// An optional record field (a date, a size, a count): a value type, copied on assignment,
// without a value when fresh or after assigning nullptr.
template <class T>
class Opt final {
public:
    Opt() = default;
    Opt(std::nullptr_t) noexcept {}
    Opt(T value)
        : fValue(std::move(value)) {}

    Opt& operator=(std::nullptr_t) noexcept {
        fValue.reset();
        return *this;
    }
    Opt& operator=(T value) {
        fValue = std::move(value);
        return *this;
    }

    [[nodiscard]] bool HasValue() const noexcept { return fValue.has_value(); }
    // Raises EOptionalError when there is no value.
    [[nodiscard]] const T& Value() const {
        if (!fValue)
            throw EOptionalError();
        return *fValue;
    }
    [[nodiscard]] T ValueOr(T fallback) const { return fValue ? *fValue : std::move(fallback); }
    // The converter applied to the value, or nullText when there is none.
    template <class Converter>
    [[nodiscard]] QString ToText(Converter converter, const QString& nullText) const {
        return fValue ? QString(converter(*fValue)) : nullText;
    }

    friend bool operator==(const Opt& optional, std::nullptr_t) noexcept { return !optional.HasValue(); }
    friend bool operator==(const Opt& first, const Opt& second) requires requires(const T& a, const T& b) {
        a == b;
    }
    { return first.fValue == second.fValue; }

private:
    std::optional<T> fValue;
};
