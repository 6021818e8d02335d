/*
 * Converts modal results to and from their names, and keeps a list of results remembered under
 * dialog names. Lookups are a linear search with exact name comparison. Entry adds a name that is
 * missing, so SetResult both inserts and updates.
 */
#include "TModalResultList.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// The index equals the result value (position 6 holds "Yes" for mrYes), and both conversions rely
// on this order.
const std::array<QString, 11> ResultNames = {u"None"_s,  u"OK"_s,      u"Cancel"_s,  u"Abort"_s,
                                             u"Retry"_s, u"Ignore"_s,  u"Yes"_s,     u"No"_s,
                                             u"All"_s,   u"NoToAll"_s, u"YesToAll"_s};

} // namespace

QString ModalResultName(TModalResult result) {
    if (result >= 0 && result < static_cast<int>(ResultNames.size()))
        return ResultNames[result];
    return QString::number(result);
}

TModalResult ModalResultFromName(const QString& text) {
    for (std::size_t i = 0; i < ResultNames.size(); ++i) {
        if (text.compare(ResultNames[i], Qt::CaseInsensitive) == 0)
            return static_cast<TModalResult>(i);
    }
    // Reached when no name matches: "yes" has already returned 6, "42" gives 42 and "abc" gives
    // mrNone.
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? number : mrNone;
}

int TModalResultList::IndexOfName(const QString& name) const {
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        if (fItems[i].Name() == name)
            return static_cast<int>(i);
    }
    return -1;
}

TNamedModalResult& TModalResultList::Entry(const QString& name) {
    const int index = IndexOfName(name);
    if (index >= 0)
        return fItems[index];
    // emplace_back may reallocate the vector, so a reference returned by an earlier Entry call can
    // become invalid.
    return fItems.emplace_back(name);
}

TModalResult TModalResultList::Result(const QString& name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? fItems[index].ModalResult() : mrNone;
}
