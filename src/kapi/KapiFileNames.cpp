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

QString FolderDisplayName(const QString& path) {
    QStringView name(path);
    while (name.endsWith(u'/'))
        name.chop(1);
    if (name.isEmpty())
        return path.isEmpty() ? QString() : QStringLiteral("/");
    return name.sliced(name.lastIndexOf(u'/') + 1).toString();
}
