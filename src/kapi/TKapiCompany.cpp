#include "TKapiCompany.h"

#include "PureFormat.h"

namespace {

QString NameFrom(const TJsonValue& object) {
    const QString name = JsonAsString(GetJsonValue(object, u"Name"), false, false);
    // The wizard shows the company by name, so a blank one gets a neutral word.
    return name.isEmpty() ? QStringLiteral("Firma") : name;
}

} // namespace

TKapiCompany::TKapiCompany(const TJsonValue& object)
    : fName(NameFrom(object))
    , fIC(JsonAsString(GetJsonValue(object, u"IC"), false, false)) {}

QString TKapiCompany::InfoDetails() const {
    return FormatWithObjects(u"Name=\"%s\", IC=\"%s\"", fName, fIC);
}
