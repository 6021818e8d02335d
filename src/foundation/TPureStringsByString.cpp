/*
 * Implements the string-to-string dictionary over the string-keyed dictionary, wrapping the
 * implicit value as a string object. Complete scans a template once from left to right and
 * replaces each delimited key with its Value. Copies keep the class because NewEmpty creates a
 * TPureStringsByString with the given bucket count, implicit value and key comparator.
 */
#include "TPureStringsByString.h"

#include "TPureStringComparator.h"

TPureStringsByString::TPureStringsByString(TPureStringCompareMode mode, const NullableString& implicitValue)
    : TPureDictionaryByString(kDefaultBucketCount, TPureString::Wrap(implicitValue), StringComparator(mode)) {
}

TRef<TPureStringsByString>
TPureStringsByString::CreateWithImplicitValue(const NullableString& implicitValue) {
    // Passing a null comparator leaves key comparison to the base dictionary's default.
    return PureNew<TPureStringsByString>(kDefaultBucketCount, TPureString::Wrap(implicitValue),
                                         YPureHashEqualityComparator());
}

QString TPureStringsByString::Complete(QStringView text, QChar keyPrefix, QChar keyPostfix) const {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar character = text[i];
        // Doubling is checked before the character's role. With prefix '{' and postfix '}',
        // "{{a}}" gives "{a}" and "{name}" gives Value("name").
        const bool doubled = i + 1 < text.size() && text[i + 1] == character;
        if (character == keyPrefix) {
            if (doubled) {
                result += keyPrefix;
                i += 2;
                continue;
            }
            // The key runs up to the next postfix, so a prefix inside it belongs to the key:
            // "{a{b}" looks up "a{b".
            const qsizetype postfix = text.indexOf(keyPostfix, i + 1);
            if (postfix < 0)
                break; // an unfinished key drops the rest
            // An absent key adds the implicit value's text or the null marker, whichever Value
            // gives.
            result += Value(text.sliced(i + 1, postfix - i - 1).toString());
            i = postfix + 1;
        } else if (character == keyPostfix) {
            if (doubled)
                result += keyPostfix;
            i += doubled ? 2 : 1;
        } else {
            result += character;
            ++i;
        }
    }
    return result;
}

YPureCopyable TPureStringsByString::Copy() const {
    if (IsFrozen())
        return YPureCopyable(const_cast<TPureStringsByString*>(this));
    return MutableCopy();
}

TRef<TPureDictionary> TPureStringsByString::NewEmpty(int bucketCount, const YPureObject& implicitValue,
                                                     const YPureHashEqualityComparator& keyComparator) const {
    return PureNew<TPureStringsByString>(bucketCount, implicitValue, keyComparator);
}
