/*
 * Describes the client as a JSON object of its version and language, as sent to the server, and as
 * log text. A version is always required.
 */
#include "TKapiClient.h"

#include "PureAssert.h"
#include "PureFormat.h"

#include <nlohmann/json.hpp>

TKapiClient::TKapiClient(YPureVersion version, TKapiClientLanguage language)
    : fVersion(std::move(version))
    , fLanguage(language) {
    PURE_ASSERT(fVersion);
}

TJsonValue TKapiClient::ToJson() const {
    TJsonValue object = TJsonValue::object();
    // The version is formatted through a fixed pattern of four numbers.
    AddJsonString(object, u"Version", fVersion->ToStringWithFormat(u"%d.%.2d.%.3d.%.4d"));
    AddJsonString(object, u"Language", ClientLanguageName(fLanguage));
    return object;
}

QString TKapiClient::InfoDetails() const {
    return FormatWithObjects(u"Version=%o, Language=%s", fVersion, ClientLanguageName(fLanguage));
}
