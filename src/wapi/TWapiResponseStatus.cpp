/*
 * Info shows the code and the reason phrase; equality needs both to match, and the hash combines
 * both, so equal statuses hash alike.
 */
#include "TWapiResponseStatus.h"

#include "PureFormat.h"

#include <QHashFunctions>

QString TWapiResponseStatus::Info() const {
    return FormatWithObjects(u"%d:\"%s\"", fCode, fText);
}

bool TWapiResponseStatus::IsEqual(const TPureObject* other) const {
    const auto* status = dynamic_cast<const TWapiResponseStatus*>(other);
    return status && status->fCode == fCode && status->fText == fText;
}

TPureHash TWapiResponseStatus::Hash() const {
    return NormalizedHash(std::int64_t(qHash(fText)) * 31 + fCode);
}
