/*
 * Duplicates a set of six log levels one field at a time, and renders them by name as one line of
 * Info details.
 */
#include "TWapiLogLevels.h"

#include "PureFormat.h"

YPureCopyable TWapiLogLevels::Copy() const {
    // The copy starts at the all-Info default, so every level must be set here or the copy keeps
    // Info for it.
    auto copy = PureNew<TWapiLogLevels>();
    copy->fRequestHeaders = fRequestHeaders;
    copy->fRequestContent = fRequestContent;
    copy->fResponseSuccessHeaders = fResponseSuccessHeaders;
    copy->fResponseSuccessContent = fResponseSuccessContent;
    copy->fResponseErrorHeaders = fResponseErrorHeaders;
    copy->fResponseErrorContent = fResponseErrorContent;
    return copy;
}

QString TWapiLogLevels::InfoDetails() const {
    // The six names follow the order of the fields, and each %s receives the LevelName of its
    // level.
    return FormatWithObjects(u"RequestHeaders=%s, RequestContent=%s, ResponseSuccessHeaders=%s, "
                             u"ResponseSuccessContent=%s, ResponseErrorHeaders=%s, ResponseErrorContent=%s",
                             LevelName(fRequestHeaders), LevelName(fRequestContent),
                             LevelName(fResponseSuccessHeaders), LevelName(fResponseSuccessContent),
                             LevelName(fResponseErrorHeaders), LevelName(fResponseErrorContent));
}
