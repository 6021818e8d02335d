/*
 * Implements the string wrapper: construction refuses the null marker, Wrap and the unwrapping
 * functions map the null marker to and from a null reference, and hashing and comparison step by
 * code point so that case-insensitive equality and hashing agree.
 */
#include "TPureString.h"

#include "EPureException.h"

namespace {

// One code point of text at index, advancing index past it (a lone surrogate stands alone).
char32_t CodePointAt(QStringView text, qsizetype& index) {
    const QChar unit = text[index++];
    // The bounds check keeps a high surrogate at the end of the text from reading past it.
    if (unit.isHighSurrogate() && index < text.size() && text[index].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index++]);
    return unit.unicode();
}

char32_t Lower(char32_t codePoint) {
    if (codePoint < 0x80)
        return codePoint >= U'A' && codePoint <= U'Z' ? codePoint + 32 : codePoint;
    return QChar::toLower(codePoint);
}

} // namespace

TPureString::TPureString(QString value)
    : fString(std::move(value)) {
    if (PureIsNullString(fString))
        throw EPureAssertionFailed(u"%s cannot wrap NULL value.", ClassName());
}

TRef<TPureString> TPureString::Wrap(const NullableString& value) {
    if (PureIsNullString(value))
        return nullptr;
    return PureNew<TPureString>(value);
}

void TPureString::Unwrapped(const TPureObject* wrapper, NullableString& value) {
    // A wrapper that is not a string makes GetSupported raise the not-supporting error.
    value = wrapper ? wrapper->GetSupported<TPureString>()->Unwrap() : PureNullString();
}

NullableString UnwrapString(const TPureObject* wrapper) {
    NullableString value;
    TPureString::Unwrapped(wrapper, value);
    return value;
}

bool TPureString::IsEqual(const TPureObject* other, TPureStringCompareMode mode) const {
    const auto* string = dynamic_cast<const TPureString*>(other);
    return string && TextsAreEqual(fString, string->fString, mode);
}

QString TPureString::Info() const {
    return u'"' + fString + u'"';
}

YPureCopyable TPureString::Copy() const {
    return YPureCopyable(const_cast<TPureString*>(this));
}

TPureHash TPureString::HashOf(QStringView text, TPureStringCompareMode mode) {
    // FNV-1a over the code points, then a final mix so that short keys spread over all bits.
    std::uint32_t hash = 2166136261u;
    for (qsizetype i = 0; i < text.size();) {
        char32_t codePoint = CodePointAt(text, i);
        if (mode == cmCaseInsensitive)
            codePoint = Lower(codePoint);
        hash = (hash ^ std::uint32_t(codePoint)) * 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    // NormalizedHash clears the sign bit, so the result lies in 0 to 2147483647.
    return NormalizedHash(hash);
}

bool TPureString::TextsAreEqual(QStringView first, QStringView second, TPureStringCompareMode mode) {
    if (mode == cmCaseSensitive)
        return first == second;
    // Unequal lengths in UTF-16 units reject at once; an empty text equals only another empty
    // text.
    if (first.size() != second.size())
        return false;
    // Both indices advance by one code point per step, so a surrogate pair is compared as a whole.
    for (qsizetype i = 0, j = 0; i < first.size() && j < second.size();) {
        if (Lower(CodePointAt(first, i)) != Lower(CodePointAt(second, j)))
            return false;
    }
    return true;
}
