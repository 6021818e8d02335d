#pragma once

#include "TKapiFileLink.h"
#include "TPureTypedList.h"

class TKapiFileLinkList;
using YKapiFileLinkList = TRef<TKapiFileLinkList>;

// The links to the installation files of one download.
class TKapiFileLinkList final : public TPureTypedList<TKapiFileLink>, public TPureCopyable {
public:
    using TPureTypedList::TPureTypedList;

    // Every item must be a link object; the first bad one raises, and so does the link whose
    // size makes the stated sizes add up to more than 64 bits. The list is frozen.
    [[nodiscard]] static YKapiFileLinkList Create(const TJsonValue& array);

    // The first link whose FileName equals the name, ignoring letter case; null when none.
    // The files are saved under the link's own spelling, so callers that need the name on
    // disk take it from the link.
    [[nodiscard]] YKapiFileLink LinkWithFileName(QStringView fileName) const;
    [[nodiscard]] bool ContainsLinkWithFileName(QStringView fileName) const {
        return bool(LinkWithFileName(fileName));
    }
    // The sum of all sizes (0 for no links); none as soon as one link has no size.
    [[nodiscard]] Opt<std::int64_t> TotalSize() const;

    // The list itself when frozen, else a copy.
    [[nodiscard]] YPureCopyable Copy() const override;

protected:
    [[nodiscard]] TRef<TPureList> NewEmpty(int capacity) const override;
};
