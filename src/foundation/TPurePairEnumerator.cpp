/*
 * Provides the shared empty pair enumerator, stored in an atomic global filled through PureGlobal.
 */
#include "TPurePairEnumerator.h"

#include "PureGlobals.h"

namespace {
std::atomic<TPurePairEnumerator*> gEmptyPairEnumerator{nullptr};
} // namespace

YPurePairEnumerator PureEmptyPairEnumerator() {
    return YPurePairEnumerator(
        &PureGlobal(gEmptyPairEnumerator, [] { return PureNew<TPurePairEnumerator>(); }));
}
