/*
 * The base enumerator has no items; its single shared instance is kept in an atomic pointer and
 * built through PureGlobal.
 */
#include "TPureEnumerator.h"

#include "PureGlobals.h"

namespace {
std::atomic<TPureEnumerator*> gEmptyEnumerator{nullptr};
} // namespace

bool TPureEnumerator::Peek(YPureObject&) {
    return false;
}

YPureEnumerator PureEmptyEnumerator() {
    return YPureEnumerator(&PureGlobal(gEmptyEnumerator, [] { return PureNew<TPureEnumerator>(); }));
}
