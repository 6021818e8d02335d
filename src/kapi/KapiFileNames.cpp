#include "KapiFileNames.h"

bool IsForbiddenFileNameChar(QChar c) noexcept {
    if (c.unicode() < 32)
        return true;
    switch (c.unicode()) {
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsUsableFileName(QStringView name) noexcept {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (IsForbiddenFileNameChar(c))
            return false;
    return true;
}
