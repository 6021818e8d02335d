/*
 * Holds the server's error report as three fixed values, checked once on construction, and formats
 * them for the log.
 */
#include "TKapiKelvoError.h"

#include "PureAssert.h"
#include "PureFormat.h"

TKapiKelvoError::TKapiKelvoError(QString identifier, QString message, YPureStringList techDetails)
    : fIdentifier(std::move(identifier))
    , fMessage(std::move(message))
    , fTechDetails(std::move(techDetails)) {
    PURE_ASSERT(!fIdentifier.isEmpty());
    PURE_ASSERT(!fMessage.isEmpty());
    PURE_ASSERT(fTechDetails);
}

// The message is quoted and the technical lines are formatted as an object through %o.
QString TKapiKelvoError::InfoDetails() const {
    return FormatWithObjects(u"Identifier=%s, Message=\"%s\", TechDetails=%o", fIdentifier, fMessage,
                             fTechDetails);
}
