#include "TKapiAuthorization.h"

#include "PureFormat.h"

#include <nlohmann/json.hpp>

TKapiAuthorization::TKapiAuthorization(QString userId, QString password)
    : fUserId(std::move(userId))
    , fPassword(std::move(password)) {}

TJsonValue TKapiAuthorization::ToJson() const {
    TJsonValue object = TJsonValue::object();
    AddJsonString(object, u"UserId", fUserId);
    AddJsonString(object, u"Password", fPassword);
    return object;
}

QString TKapiAuthorization::InfoDetails() const {
    // Counted in characters as the user typed them, so a character outside the basic plane
    // (two UTF-16 units) is one asterisk.
    const QString masked(fPassword.toUcs4().size(), u'*');
    return FormatWithObjects(u"UserId=\"%s\", Password=\"%s\"", fUserId, masked);
}
