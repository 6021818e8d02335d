/*
 * Wraps a nullable 32-bit integer as a storable, copyable object, and treats the null value and a
 * null reference as the same thing. The constructor rejects the null value, Wrap turns it into a
 * null reference, and Unwrapped and UnwrapInteger turn a null reference back into the null value.
 */
#include "TPureInteger.h"

#include "EPureException.h"

TPureInteger::TPureInteger(NullableInteger value)
    : fInteger(value) {
    if (fInteger == PureNullInteger)
        throw EPureAssertionFailed(u"%s cannot wrap NULL value.", ClassName());
}

TRef<TPureInteger> TPureInteger::Wrap(NullableInteger value) {
    if (value == PureNullInteger)
        return nullptr;
    return PureNew<TPureInteger>(value);
}

void TPureInteger::Unwrapped(const TPureObject* wrapper, NullableInteger& value) {
    value = wrapper ? wrapper->GetSupported<TPureInteger>()->Unwrap() : PureNullInteger;
}

NullableInteger UnwrapInteger(const TPureObject* wrapper) {
    NullableInteger value;
    TPureInteger::Unwrapped(wrapper, value);
    return value;
}

bool TPureInteger::IsEqual(const TPureObject* other) const {
    const auto* integer = dynamic_cast<const TPureInteger*>(other);
    return integer && integer->fInteger == fInteger;
}

YPureCopyable TPureInteger::Copy() const {
    // Copy shares the receiver instead of making a new object, since its only field is const.
    return YPureCopyable(const_cast<TPureInteger*>(this));
}
