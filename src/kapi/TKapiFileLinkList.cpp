#include "TKapiFileLinkList.h"

#include "KapiExceptions.h"
#include "PureAssert.h"

#include <nlohmann/json.hpp>

YKapiFileLinkList TKapiFileLinkList::Create(const TJsonValue& array) {
    const TJsonValue& items = JsonAsArray(array);
    auto list = PureNew<TKapiFileLinkList>(int(items.size()));
    // The stated sizes together must fit a 64-bit count, so that TotalSize never overflows
    // (a wrapped sum would pass or skip the free-space check).
    std::int64_t stated = 0;
    for (const TJsonValue& item : items) {
        auto link = PureNew<TKapiFileLink>(JsonAsObject(item));
        if (link->Size().HasValue() && __builtin_add_overflow(stated, link->Size().Value(), &stated))
            throw EKapiInvalidKelvoResponse(u"Sizes of installation files add up to more than 64 bits "
                                            u"with file URL \"%s\"",
                                            link->Url());
        list->Add(std::move(link));
    }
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
        // Lists read from a reply cannot overflow (Create refuses them); one built otherwise is
        // a fault of the program.
        const bool overflow = __builtin_add_overflow(total, link->Size().Value(), &total);
        PURE_ASSERT(!overflow);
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
