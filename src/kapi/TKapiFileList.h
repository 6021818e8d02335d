#pragma once

#include "TKapiFile.h"
#include "TPureTypedList.h"

class TKapiFileList;
using YKapiFileList = TRef<TKapiFileList>;

// The files of one installation: filled while downloading, completed by the wizard before
// saving. The one mutable collection of the protocol.
class TKapiFileList final : public TPureTypedList<TKapiFile> {
public:
    using TPureTypedList::TPureTypedList;

protected:
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override;
};
