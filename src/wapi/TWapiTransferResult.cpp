/*
 * Looks up response header values by name; the first field whose name matches case-insensitively
 * wins.
 */
#include "TWapiTransferResult.h"

QString TWapiTransferResponse::HeaderValue(QStringView name) const {
    for (const TWapiHeaderField& field : headers)
        if (name.compare(field.name, Qt::CaseInsensitive) == 0)
            return field.value;
    return QString();
}
