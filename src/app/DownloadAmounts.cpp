/*
 * Formats byte counts as decimal megabytes in the user's locale, for download progress text.
 */
#include "DownloadAmounts.h"

#include "PureFormat.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

QString DownloadAmountText(qint64 bytes) {
    // Divides by a million, not 2^20, so 1234567 bytes shows as 1.2 (1,2 in Czech).
    return QLocale().toString(double(bytes) / 1e6, 'f', 1);
}

QString DownloadProgressText(qint64 total, qint64 received) {
    if (total == 0)
        return FormatWithObjects(u"%s MB"_s, DownloadAmountText(received));
    return FormatWithObjects(u"%s / %s MB"_s, DownloadAmountText(received), DownloadAmountText(total));
}
