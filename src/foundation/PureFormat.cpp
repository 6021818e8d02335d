/*
 * Turns values into text for messages: demangled class names cached per type, pronounceable
 * identifiers derived from addresses, object descriptions, and a printf-like FormatValues.
 * FormatValues scans the format for directives and takes one TPureFormatValue per directive, in
 * order. It hands each one to FormatOne, which checks the value's kind against the directive type.
 * FormatOne then renders the value through fmt::sprintf or QString padding.
 */
#include "PureFormat.h"

#include "EPureException.h"
#include "TPureObject.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>

#include <QHash>
#include <QObject>

#include <fmt/printf.h>

QString ClassNameOf(const std::type_info& type) {
    // Demangling allocates; names are asked for in every Info text, so they are kept.
    static std::mutex mutex;
    // Keyed by the type_info address and guarded by the mutex, since calls from every thread share
    // this static table.
    static QHash<const std::type_info*, QString> names;
    std::lock_guard lock(mutex);
    auto found = names.constFind(&type);
    if (found != names.cend())
        return *found;
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // __cxa_demangle reports success with status 0; otherwise the raw mangled name is used.
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    // Classes private to a source file keep their plain name.
    name.remove(QStringLiteral("(anonymous namespace)::"));
    names.insert(&type, name);
    return name;
}

namespace {

constexpr const char* kConsonants[32] = {"p",  "sm", "c",  "m", "dr", "s",  "fl", "t", "gr", "v", "hr",
                                         "j",  "f",  "tr", "l", "d",  "ml", "n",  "b", "pr", "q", "r",
                                         "pl", "g",  "k",  "h", "vr", "w",  "sl", "x", "z",  "bl"};
constexpr const char* kVowels[8] = {"a", "en", "i", "an", "e", "o", "u", "y"};

constexpr std::uint32_t Bits(std::uint32_t value, int from, int count) {
    return (value >> from) & ((1u << count) - 1);
}

} // namespace

// Each of the four bytes of the 32-bit word becomes one syllable: its upper five bits pick one of
// the 32 consonant entries, its lower three bits one of the 8 vowel entries, and the first and
// third syllables are capitalised. For example, byte 0x2B gives consonant index 5 and vowel index
// 3.
QString IdentifierOf(std::uint32_t value) {
    const std::uint32_t low = value & 0xFFFF;
    // Scramble the low half so that neighbouring addresses get unlike names.
    const std::uint32_t mixed = Bits(low, 3, 8) | Bits(low, 0, 1) << 8 | Bits(low, 11, 2) << 9 |
                                Bits(low, 1, 2) << 11 | Bits(low, 13, 3) << 13;
    // The mixing moves each of the 16 low bits to exactly one new place, with bits 3 to 10
    // becoming the low byte. Addresses eight bytes apart, which first differ in bit 3, therefore
    // already differ in the first syllable.
    const std::uint32_t word = (value & 0xFFFF0000u) | mixed;
    QString identifier;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = (word >> (8 * i)) & 0xFF;
        QString syllable = QString::fromLatin1(kConsonants[byte >> 3]) + QLatin1String(kVowels[byte & 7]);
        if (i == 0 || i == 2)
            syllable[0] = syllable[0].toUpper();
        identifier += syllable;
    }
    return identifier;
}

QString IdentifierOf(const void* address) {
    if (!address)
        return QStringLiteral("nil");
    // Only the low 32 bits of the address are used.
    return IdentifierOf(std::uint32_t(reinterpret_cast<std::uintptr_t>(address)));
}

QString ObjectText(const TPureObject* object) {
    return object ? object->Info() : QStringLiteral("nil");
}

QString QObjectText(const QObject* object) {
    if (!object)
        return QStringLiteral("nil");
    // Gives "<ClassName: Name=objectName>", with an empty name when none is set.
    return u'<' + QString::fromLatin1(object->metaObject()->className()) + u": Name=" + object->objectName() +
           u'>';
}

TPureFormatValue::TPureFormatValue(TPureClass value)
    : TPureFormatValue(ObjectArgument{value.type ? ClassNameOf(*value.type) : QStringLiteral("nil")}) {}

TPureFormatValue::TPureFormatValue(TPureForeignInterface value)
    : TPureFormatValue(ObjectArgument{value.address ? IdentifierOf(value.address) + u":Interface"
                                                    : QStringLiteral("nil")}) {}

namespace {

[[noreturn]] void RaiseFormatError(QStringView format) {
    throw EPureError(u"Format '%s' invalid or incompatible with argument", format.toString());
}

// One directive "%[-][width][.precision]type" rendered for one value.
QString FormatOne(QStringView format, const std::string& spec, char type, const TPureFormatValue& value,
                  bool leftAlign, int width, int precision) {
    using Kind = TPureFormatValue::Kind;
    switch (type) {
    case 'd':
    case 'u':
    case 'x': {
        // %x is printed as upper-case hex.
        const char printfType = type == 'x' ? 'X' : type;
        std::string directive = "%" + spec + printfType;
        if (value.kind == Kind::Signed) {
            if (type == 'd')
                return QString::fromStdString(fmt::sprintf(directive, value.signedValue));
            // Unsigned directives show the bit pattern of a negative 32-bit or 64-bit value.
            const auto bits = std::uint64_t(value.signedValue);
            // For example, -1 under %x gives FFFFFFFF because it fits in 32 bits, while a value
            // below INT32_MIN keeps all 64 bits.
            const bool fits32 = value.signedValue >= INT32_MIN && value.signedValue <= INT32_MAX;
            return QString::fromStdString(fmt::sprintf(directive, fits32 ? bits & 0xFFFFFFFFu : bits));
        }
        if (value.kind == Kind::Unsigned)
            return QString::fromStdString(fmt::sprintf(directive, value.unsignedValue));
        RaiseFormatError(format);
    }
    case 'f':
    case 'e':
    case 'g':
        if (value.kind != Kind::Float)
            RaiseFormatError(format);
        return QString::fromStdString(fmt::sprintf("%" + spec + type, value.floatValue));
    case 's':
    case 'o': {
        if (value.kind != Kind::Text)
            RaiseFormatError(format);
        // Precision cuts the text to that many characters before width pads it, right-aligned
        // unless '-' was given.
        QString text = precision >= 0 ? value.text.left(precision) : value.text;
        if (text.size() < width)
            text = leftAlign ? text.leftJustified(width) : text.rightJustified(width);
        return text;
    }
    case 'p': {
        // A text that came from an object is accepted and printed as it is. A pointer prints as
        // upper-case hex, zero-padded to two digits per byte: 16 digits with 8-byte pointers.
        if (value.kind != Kind::Pointer && !(value.kind == Kind::Text && value.fromObject))
            RaiseFormatError(format);
        if (value.kind == Kind::Text)
            return value.text;
        return QStringLiteral("%1")
            .arg(value.unsignedValue, int(2 * sizeof(void*)), 16, QChar(u'0'))
            .toUpper();
    }
    default:
        RaiseFormatError(format);
    }
}

} // namespace

QString FormatValues(QStringView format, std::initializer_list<TPureFormatValue> values) {
    QString result;
    result.reserve(format.size() + 16 * qsizetype(values.size()));
    auto next = values.begin();
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            result += format.mid(i);
            break;
        }
        result += format.mid(i, percent - i);
        i = percent + 1;
        // "%%" writes one percent sign and takes no value.
        if (i < n && format[i] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        std::string spec;
        bool leftAlign = false;
        if (i < n && format[i] == u'-') {
            leftAlign = true;
            spec += '-';
            ++i;
        }
        // Width and precision digits are parsed into numbers for padding text and also copied into
        // spec for fmt.
        int width = 0;
        while (i < n && format[i].isDigit()) {
            width = width * 10 + format[i].digitValue();
            spec += char(format[i].unicode());
            ++i;
        }
        int precision = -1;
        if (i < n && format[i] == u'.') {
            spec += '.';
            ++i;
            precision = 0;
            while (i < n && format[i].isDigit()) {
                precision = precision * 10 + format[i].digitValue();
                spec += char(format[i].unicode());
                ++i;
            }
        }
        // A directive cut off at the end of the format, or one more directive than there are
        // values, raises; surplus values are left unused.
        if (i >= n || next == values.end())
            RaiseFormatError(format);
        // The type letter is lowered, so %S, %D and %X work as %s, %d and %x.
        const char type = char(format[i].toLower().unicode());
        ++i;
        result += FormatOne(format, spec, type, *next++, leftAlign, width, precision);
    }
    return result;
}
