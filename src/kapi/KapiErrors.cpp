#include "KapiErrors.h"

#include "KapiEndpoints.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"

using namespace Qt::Literals::StringLiterals;

QString DownloadFromWebAdvice(TKapiKelvo kelvo) {
    return FormatWithObjects(TextDownloadFromWeb, DownloadPageUrl(kelvo), WebSiteAddress(true, kelvo));
}

YKapiFriendlyError BadReplyError(const YPureStringList& techDetails, const std::exception& exception) {
    PURE_ASSERT(techDetails);
    auto lines = PureNew<TPureStringList>();
    lines->Add(ExceptionText(exception));
    lines->AddItemsFrom(*techDetails);
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitledBadReply, lines);
}

YKapiFriendlyError UnexpectedKelvoError(const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    auto lines = PureNew<TPureStringList>();
    lines->Add(FormatWithObjects(u"%s: %s", error->Identifier(), error->Message()));
    lines->AddItemsFrom(*error->TechDetails());
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitledUnexpectedKelvoError, lines);
}

YKapiFriendlyError AccessDeniedError() {
    return PureNew<TKapiFriendlyError>(eiAccessDenied, TitledAccessDenied, PureNew<TPureStringList>());
}

YKapiFriendlyError ServiceUnavailableError(const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    return PureNew<TKapiFriendlyError>(eiServiceUnavailable, TitleCannotContinue, error->Message(),
                                       PureNew<TPureStringList>());
}

YKapiFriendlyError DownloadUnavailableError(const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    return PureNew<TKapiFriendlyError>(eiDownloadUnavailable, TitleCannotContinue,
                                       TextToHtml(error->Message()), PureNew<TPureStringList>());
}

YKapiFriendlyError FriendlyErrorOf(TKapiOperation operation, const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    const QString& identifier = error->Identifier();
    switch (operation) {
    case koStartSession:
        if (identifier == u"ServiceUnavailable"_s)
            return ServiceUnavailableError(error);
        break;
    case koGetProducts:
        if (identifier == u"AccessDenied"_s)
            return AccessDeniedError();
        break;
    case koPrepareProductDownload:
        if (identifier == u"AccessDenied"_s)
            return AccessDeniedError();
        if (identifier == u"DownloadUnavailable"_s)
            return DownloadUnavailableError(error);
        break;
    }
    return UnexpectedKelvoError(error);
}
