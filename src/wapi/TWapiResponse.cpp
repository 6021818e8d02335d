/*
 * Each convenience constructor fills in whatever it lacks: new empty headers, a new empty body, or
 * a status made from the code and text. It then hands over to the main constructor, which stores
 * the parts and checks them. ContentType reads the stored headers, and InfoDetails formats the
 * status and body for logs.
 */
#include "TWapiResponse.h"

#include "PureAssert.h"
#include "PureFormat.h"
#include "TPureStringList.h"

using namespace Qt::Literals::StringLiterals;

TWapiResponse::TWapiResponse(YWapiResponseStatus status, YWapiHeaders headers, YPureData content, QString id)
    : fHeaders(std::move(headers))
    , fContent(std::move(content))
    , fId(std::move(id)) {
    // The status goes through SetStatus, so construction and later changes share one check: the
    // status must not be null and its code must not be 0.
    SetStatus(std::move(status));
    PURE_ASSERT(fHeaders);
    PURE_ASSERT(fContent);
}

TWapiResponse::TWapiResponse(int statusCode, const QString& statusText, const QString& id)
    : TWapiResponse(statusCode, statusText, PureNew<TWapiHeaders>(), PureNew<TPureData>(), id) {}

TWapiResponse::TWapiResponse(int statusCode, const QString& statusText, YPureData content, const QString& id)
    : TWapiResponse(statusCode, statusText, PureNew<TWapiHeaders>(), std::move(content), id) {}

TWapiResponse::TWapiResponse(int statusCode, const QString& statusText, YWapiHeaders headers,
                             YPureData content, const QString& id)
    : TWapiResponse(PureNew<TWapiResponseStatus>(statusCode, statusText), std::move(headers),
                    std::move(content), id) {}

void TWapiResponse::SetStatus(YWapiResponseStatus status) {
    PURE_ASSERT(status && status->Code() != 0);
    fStatus = std::move(status);
}

TWapiContentType TWapiResponse::ContentType() const {
    TWapiContentType type;
    // The header is split at semicolons, but not inside double quotes; the first item is the media
    // type. For example, "text/HTML" gives Mime "text/html".
    const auto items =
        TPureStringList::CreateBySeparating(fHeaders->Value(u"Content-Type"_s).trimmed(), u";", true, u"\"");
    // An absent or empty header leaves both Mime and Charset at their defaults.
    if (items->IsEmpty())
        return type;
    type.Mime = items->Item(0).toLower();
    (void)items->Remove(0);
    for (const QString& item : *items) {
        const auto parts = TPureStringList::CreateBySeparating(item, u"=", true, u"\"");
        // The parameter name must be exactly "charset" in that letter case. An item that does not
        // split into exactly two parts is skipped, and only the first matching parameter counts.
        if (parts->Count() == 2 && parts->Item(0) == u"charset") {
            QString charset = parts->Item(1);
            // The splitting keeps the quotes of a quoted value; they are not part of the name.
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.sliced(1, charset.size() - 2);
            type.Charset = charset.toLower();
            break;
        }
    }
    return type;
}

QString TWapiResponse::InfoDetails() const {
    QString details = FormatWithObjects(u"Status=%o, Content=%o", fStatus, fContent);
    if (fId.isEmpty())
        return details;
    // The id is added in front only when there is one.
    return FormatWithObjects(u"Id=\"%s\", %s", fId, details);
}
