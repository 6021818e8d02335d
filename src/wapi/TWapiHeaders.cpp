/*
 * Keeps HTTP header fields in a dictionary whose names compare case-insensitively and whose absent
 * names read as an empty text, and merges another set of fields into it one at a time.
 */
#include "TWapiHeaders.h"

#include "PureAssert.h"

using namespace Qt::Literals::StringLiterals;

TWapiHeaders::TWapiHeaders()
    : TPureStringsByString(cmCaseInsensitive, u""_s) {}

void TWapiHeaders::UpdateFrom(const TRef<const TWapiHeaders>& headers) {
    PURE_ASSERT(headers);
    for (const TPureKeyedString& field : *headers)
        SetValue(field.key, field.value);
}

TRef<TPureDictionary> TWapiHeaders::NewEmpty(int bucketCount, const YPureObject& implicitValue,
                                             const YPureHashEqualityComparator& keyComparator) const {
    // Overridden so that an empty dictionary made for these headers is again a TWapiHeaders, which
    // the cast in MutableCopy depends on.
    return PureNew<TWapiHeaders>(bucketCount, implicitValue, keyComparator);
}
