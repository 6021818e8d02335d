/*
 * Walks a list from index 0 with step 1, or from the last index with step -1. It passes the list
 * as a counted reference, the start and the step to the base enumerator, and Peek reads an item
 * only while the position is inside the list's current bounds.
 */
#include "TPureListEnumerator.h"

TPureListEnumerator::TPureListEnumerator(const TPureList& list, TEnumerationDirection direction)
    : TPureEnumerator(YPureObject(const_cast<TPureList*>(&list)),
                      direction == edForward ? list.FirstIndex() : list.LastIndex(),
                      direction == edForward ? 1 : -1)
    , fList(&list)
    , fDirection(direction) {}

bool TPureListEnumerator::Peek(YPureObject& item) {
    if (fIndex < fList->FirstIndex() || fIndex > fList->LastIndex())
        return false;
    item = fList->ObjectAt(fIndex);
    return true;
}
