/*
 * Creates empty lists of this type whenever the base list needs one.
 */
#include "TKapiFileList.h"

TRef<TPureList> TKapiFileList::NewEmpty(int capacity) const {
    return PureNew<TKapiFileList>(capacity);
}
