#include "WizardFolders.h"

#include "KapiFolders.h"
#include "Pure.h"
#include "PureFormat.h"
#include "WizardTexts.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

QString UniqueFolderName(const QString& parent, const QString& name) {
    const QString folder = IncludeTrailingSlash(parent);
    QString candidate = name;
    for (int number = 1; !IsUsableFolder(folder + candidate); ++number)
        candidate = FormatWithObjects(u"%s (%d)", name, number);
    return candidate;
}

bool HasValidPathChars(const QString& path) {
    if (path.isEmpty())
        return false;
    static constexpr QStringView refused = u"\"*<>?|";
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control || refused.contains(c))
            return false;
    return true;
}

bool IsFullFolderPath(const QString& path) {
    return HasValidPathChars(path) && (path.startsWith(u'/') || path.startsWith(u"~/"));
}

QString ExpandedFolderPath(const QString& fullFolderPath) {
    if (fullFolderPath.startsWith(u"~/"))
        return QDir::homePath() + fullFolderPath.sliced(1);
    return fullFolderPath;
}

QString NotEmptyMessage(const QString& path, const QString& buttonName) {
    return FormatWithObjects(TitledChosenFolderNotEmpty, HighlightedHtml(FolderDisplayName(path)),
                             HighlightedHtml(buttonName));
}
