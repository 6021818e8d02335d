#include "TKapiFileLinkList.h"

#include <nlohmann/json.hpp>

YKapiFileLinkList TKapiFileLinkList::Create(const TJsonValue& array) {
    const TJsonValue& items = JsonAsArray(array);
    auto list = PureNew<TKapiFileLinkList>(int(items.size()));
    for (const TJsonValue& item : items)
        list->Add(PureNew<TKapiFileLink>(JsonAsObject(item)));
    list->Freeze();
    return list;
}

YKapiFileLink TKapiFileLinkList::LinkWithFileName(QStringView fileName) const {
    for (const YKapiFileLink& link : *this)
        if (link && QStringView(link->FileName()).compare(fileName, Qt::CaseInsensitive) == 0)
            return link;
    return nullptr;
}

Opt<std::int64_t> TKapiFileLinkList::TotalSize() const {
    std::int64_t total = 0;
    for (const YKapiFileLink& link : *this) {
        if (!link || !link->Size().HasValue())
            return nullptr;
        total += link->Size().Value();
    }
    return total;
}

YPureCopyable TKapiFileLinkList::Copy() const {
    if (IsFrozen())
        return YPureCopyable(const_cast<TKapiFileLinkList*>(this));
    return As<TKapiFileLinkList>(TPureList::MutableCopy());
}

TRef<TPureList> TKapiFileLinkList::NewEmpty(int capacity) const {
    return PureNew<TKapiFileLinkList>(capacity);
}
