/*
 * Pairs a parsed reply with its call's technical lines; both are required.
 */
#include "TKapiReply.h"

#include "PureAssert.h"
#include "PureFormat.h"

TKapiReply::TKapiReply(YKapiJson json, YPureStringList techDetails)
    : fJson(std::move(json))
    , fTechDetails(std::move(techDetails)) {
    PURE_ASSERT(fJson);
    PURE_ASSERT(fTechDetails);
}

// The log line shows only the JSON.
QString TKapiReply::InfoDetails() const {
    return FormatWithObjects(u"Json=%o", fJson);
}
