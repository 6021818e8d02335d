#pragma once

#include "TPureList.h"

// Walks a list forward from its first index or backward from its last, reading the list live:
// each step checks the position against the list's current bounds.
class TPureListEnumerator final : public TPureEnumerator {
public:
    TPureListEnumerator(const TPureList& list, TEnumerationDirection direction);

    [[nodiscard]] TEnumerationDirection Direction() const noexcept { return fDirection; }

protected:
    bool Peek(YPureObject& item) override;

private:
    // The container reference keeps the list alive.
    const TPureList* const fList;
    const TEnumerationDirection fDirection;
};
