#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include <QString>
#include <QStringView>

class QObject;
class TPureObject;
template <class T>
class TRef;

// A class argument of FormatWithObjects: renders as the class name ("nil" for none).
struct TPureClass {
    const std::type_info* type = nullptr;
};
template <class T>
[[nodiscard]] TPureClass PureClassOf() {
    return TPureClass{&typeid(T)};
}

// An interface reference that is not a TPureObject (a foreign interface): renders as
// "<identifier>:Interface".
struct TPureForeignInterface {
    const void* address = nullptr;
};

// The demangled name of a C++ type, as the class name in texts ("TKapiProduct").
[[nodiscard]] QString ClassNameOf(const std::type_info& type);

// The pronounceable four-syllable identifier of a 32-bit value ("GankaPlepi").
[[nodiscard]] QString IdentifierOf(std::uint32_t value);
// The identifier of an address (its low 32 bits), "nil" for null.
[[nodiscard]] QString IdentifierOf(const void* address);

// "nil" for null, else the object's Info.
[[nodiscard]] QString ObjectText(const TPureObject* object);
// A Qt object (a widget, a timer) as the program names it in texts: "<ClassName: Name=objectName>"
// with its meta-object's class name; "nil" for null.
[[nodiscard]] QString QObjectText(const QObject* object);

// One argument of FormatWithObjects after objects, classes and interfaces were turned into
// texts. Kept small: the formatter itself is compiled once, not per argument list.
struct TPureFormatValue {
    enum class Kind { Signed, Unsigned, Float, Text, Pointer };
    Kind kind;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    double floatValue = 0;
    QString text;
    bool fromObject = false; // the text stands for an object, class or interface

    TPureFormatValue(std::integral auto value) requires(!std::same_as<decltype(value), bool> &&
                                                        !std::same_as<decltype(value), char> &&
                                                        !std::same_as<decltype(value), char16_t>) {
        if constexpr (std::is_signed_v<decltype(value)>) {
            kind = Kind::Signed;
            signedValue = value;
        } else {
            kind = Kind::Unsigned;
            unsignedValue = value;
        }
    }
    TPureFormatValue(bool value)
        : kind(Kind::Signed)
        , signedValue(value ? 1 : 0) {}
    TPureFormatValue(std::floating_point auto value)
        : kind(Kind::Float)
        , floatValue(value) {}
    TPureFormatValue(char value)
        : kind(Kind::Text)
        , text(QChar::fromLatin1(value)) {}
    TPureFormatValue(char16_t value)
        : kind(Kind::Text)
        , text(QChar(value)) {}
    TPureFormatValue(QChar value)
        : kind(Kind::Text)
        , text(value) {}
    TPureFormatValue(const QString& value)
        : kind(Kind::Text)
        , text(value) {}
    TPureFormatValue(QStringView value)
        : kind(Kind::Text)
        , text(value.toString()) {}
    TPureFormatValue(const char16_t* value)
        : kind(Kind::Text)
        , text(QString::fromUtf16(value)) {}
    TPureFormatValue(const char* value)
        : kind(Kind::Text)
        , text(QString::fromUtf8(value)) {}
    TPureFormatValue(const std::string& value)
        : kind(Kind::Text)
        , text(QString::fromStdString(value)) {}
    TPureFormatValue(std::string_view value)
        : kind(Kind::Text)
        , text(QString::fromUtf8(value.data(), qsizetype(value.size()))) {}
    TPureFormatValue(std::nullptr_t)
        : kind(Kind::Text)
        , text(QStringLiteral("nil"))
        , fromObject(true) {}
    TPureFormatValue(const void* value)
        : kind(Kind::Pointer)
        , unsignedValue(reinterpret_cast<std::uintptr_t>(value)) {}
    TPureFormatValue(TPureClass value);
    TPureFormatValue(TPureForeignInterface value);
    template <class T>
    requires std::derived_from<T, TPureObject> TPureFormatValue(const T* object)
        : TPureFormatValue(ObjectArgument{ObjectText(object)}) {}
    template <class T>
    requires std::derived_from<T, TPureObject> TPureFormatValue(T* object)
        : TPureFormatValue(static_cast<const T*>(object)) {}
    template <class T>
    requires(std::derived_from<T, QObject> && !std::derived_from<T, TPureObject>)
        TPureFormatValue(const T* object)
        : TPureFormatValue(ObjectArgument{QObjectText(object)}) {}
    template <class T>
    requires(std::derived_from<T, QObject> && !std::derived_from<T, TPureObject>) TPureFormatValue(T* object)
        : TPureFormatValue(static_cast<const T*>(object)) {}
    template <class T>
    TPureFormatValue(const TRef<T>& reference)
        : TPureFormatValue(reference.get()) {}

private:
    struct ObjectArgument {
        QString text;
    };
    TPureFormatValue(ObjectArgument argument)
        : kind(Kind::Text)
        , text(std::move(argument.text))
        , fromObject(true) {}
};

[[nodiscard]] QString FormatValues(QStringView format, std::initializer_list<TPureFormatValue> values);

// The system's formatting routine: printf-style directives (%s %d %u %x %p %.2d ...) with
// "%o" for object, class and interface arguments, rendered as their Info ("nil" for null), and
// for Qt objects.
// Hexadecimal digits and addresses are upper-case; an address has the width of a pointer.
// A directive that does not fit its argument raises EPureError.
template <class... Args>
[[nodiscard]] QString FormatWithObjects(QStringView format, const Args&... args) {
    return FormatValues(format, {TPureFormatValue(args)...});
}
