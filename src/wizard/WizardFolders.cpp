/*
 * Fills the two %s of the not-empty warning with the highlighted folder name, then the highlighted
 * button name.
 */
#include "WizardFolders.h"

#include "KapiFileNames.h"
#include "Pure.h"
#include "PureFormat.h"
#include "WizardTexts.h"

QString NotEmptyMessage(const QString& path, const QString& buttonName) {
    return FormatWithObjects(TitledChosenFolderNotEmpty, HighlightedHtml(FolderDisplayName(path)),
                             HighlightedHtml(buttonName));
}
