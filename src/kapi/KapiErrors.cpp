/*
 * Builds the friendly errors shown to the user, each a TKapiFriendlyError made of an error kind, a
 * title (or a text that carries its own title), an HTML message and a list of technical lines.
 * Communication errors about files end with the advice to download from the edition's web pages.
 * Disk errors name the folder by its last name, highlighted. FriendlyErrorOf picks a meaning for a
 * server error report by operation and identifier. Any report it does not recognise becomes
 * UnexpectedKelvoError.
 */
#include "KapiErrors.h"

#include "KapiEndpoints.h"
#include "KapiFileNames.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"

#include <cerrno>

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

QString DownloadFromWebAdvice(TKapiKelvo kelvo) {
    return FormatWithObjects(TextDownloadFromWeb, DownloadPageUrl(kelvo), WebSiteAddress(true, kelvo));
}

namespace {

// Millions of bytes with one decimal in the user's number format, as the download page shows them.
QString MegabytesText(qint64 bytes) {
    // Divides by a million, not 1024², so the figure matches the page: 1234567 bytes gives
    // 1.234567, shown as "1.2" or "1,2" depending on the locale.
    return QLocale().toString(double(bytes) / 1e6, 'f', 1);
}

QString HighlightedFolder(const QString& folder) {
    return HighlightedHtml(FolderDisplayName(folder));
}

} // namespace

YKapiFriendlyError IncompleteFileError(TKapiKelvo kelvo, const YPureStringList& techDetails) {
    // Both file errors open with TextIncompleteFile. This one points at the customer's side (check
    // the browser, probably temporary), where BadRangeReplyError blames the server and asks to try
    // later.
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitleCommunication,
                                       TextIncompleteFile + u' ' + TextCheckBrowser + u' ' + TextTemporary +
                                           u"<br><br>" + DownloadFromWebAdvice(kelvo),
                                       techDetails);
}

YKapiFriendlyError BadRangeReplyError(TKapiKelvo kelvo, const YPureStringList& techDetails) {
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitleCommunication,
                                       TextIncompleteFile + u' ' + TextServerTrouble + u' ' + TextTryLater +
                                           u"<br><br>" + DownloadFromWebAdvice(kelvo),
                                       techDetails);
}

YKapiFriendlyError NotEnoughSpaceError(const QString& folder, qint64 needed, qint64 free) {
    // The technical lines keep exact byte counts in English, while the message shows megabytes:
    // needed 1500000 and free 800000 give "1.5" and "0.8".
    auto lines = PureNew<TPureStringList>();
    lines->Add(FormatWithObjects(u"Folder: \"%s\"", folder));
    lines->Add(FormatWithObjects(u"Needed: %d bytes", needed));
    lines->Add(FormatWithObjects(u"Free: %d bytes", free));
    return PureNew<TKapiFriendlyError>(eiSaveFilesError, TitleDiskFull,
                                       FormatWithObjects(TextDiskSpaceNeeded, MegabytesText(needed),
                                                         HighlightedFolder(folder), MegabytesText(free)),
                                       lines);
}

YKapiFriendlyError StagingWriteError(const QString& folder, int errorNumber, const QString& technicalLine) {
    auto lines = PureNew<TPureStringList>();
    lines->Add(FormatWithObjects(u"Folder: \"%s\"", folder));
    lines->Add(technicalLine);
    // ENOSPC (device full) and EDQUOT (quota exceeded) both mean there is no room, so both get the
    // disk-full title. Every other error number gets a text that carries its own title and no
    // separate message.
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        return PureNew<TKapiFriendlyError>(eiSaveFilesError, TitleDiskFull,
                                           FormatWithObjects(TextDiskFilled, HighlightedFolder(folder)),
                                           lines);
    return PureNew<TKapiFriendlyError>(
        eiSaveFilesError, FormatWithObjects(TitledStagingFailed, HighlightedFolder(folder)), lines);
}

YKapiFriendlyError BadReplyError(const YPureStringList& techDetails, const std::exception& exception) {
    PURE_ASSERT(techDetails);
    auto lines = PureNew<TPureStringList>();
    lines->Add(ExceptionText(exception));
    // The exception's text goes first so the reason heads the details, followed by the lines that
    // describe the failing call.
    lines->AddItemsFrom(*techDetails);
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitledBadReply, lines);
}

YKapiFriendlyError UnexpectedKelvoError(const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    auto lines = PureNew<TPureStringList>();
    // The report's identifier and message lead, followed by the report's own technical lines.
    lines->Add(FormatWithObjects(u"%s: %s", error->Identifier(), error->Message()));
    lines->AddItemsFrom(*error->TechDetails());
    return PureNew<TKapiFriendlyError>(eiCommunicationError, TitledUnexpectedKelvoError, lines);
}

YKapiFriendlyError AccessDeniedError() {
    // An empty list is passed rather than null: wrong credentials need no technical lines.
    return PureNew<TKapiFriendlyError>(eiAccessDenied, TitledAccessDenied, PureNew<TPureStringList>());
}

YKapiFriendlyError ServiceUnavailableError(const YKapiKelvoError& error) {
    PURE_ASSERT(error);
    // The server's message is passed untouched as HTML, whereas DownloadUnavailableError escapes
    // its message with TextToHtml.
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
    // Each operation recognises only its own identifiers. "ServiceUnavailable" from koGetProducts
    // breaks out of the switch and becomes an unexpected error, and so does "accessdenied" from
    // any operation, because the comparison is exact.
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
