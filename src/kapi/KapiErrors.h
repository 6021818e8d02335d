#pragma once

#include "TKapiFriendlyError.h"
#include "TKapiKelvoError.h"

#include <exception>

// The friendly errors of the session and the rules that turn the server's error reports into
// them.

// The three JSON operations of the server; each gives the server's error identifiers a
// meaning of its own.
enum TKapiOperation { koStartSession, koGetProducts, koPrepareProductDownload };

// The closing advice of most communication errors: download the program from the edition's
// web pages instead (the link shows the site's name and leads to the download page).
[[nodiscard]] QString DownloadFromWebAdvice(TKapiKelvo kelvo);

// A reply that could not be read: the exception's "class: message" first, then the lines of
// the reply's call.
[[nodiscard]] YKapiFriendlyError BadReplyError(const YPureStringList& techDetails,
                                               const std::exception& exception);
// An error report that the operation does not expect: "identifier: message" first, then the
// report's lines.
[[nodiscard]] YKapiFriendlyError UnexpectedKelvoError(const YKapiKelvoError& error);
// Wrong credentials.
[[nodiscard]] YKapiFriendlyError AccessDeniedError();
// The server refuses service; its message is shown as it came, in the server's own HTML.
[[nodiscard]] YKapiFriendlyError ServiceUnavailableError(const YKapiKelvoError& error);
// The product cannot be downloaded; the message is shown as plain text.
[[nodiscard]] YKapiFriendlyError DownloadUnavailableError(const YKapiKelvoError& error);

// A file that did not arrive whole or not as announced.
[[nodiscard]] YKapiFriendlyError IncompleteFileError(TKapiKelvo kelvo, const YPureStringList& techDetails);
// A file that could not be had whole because the server answered a range with something else
// than the rest of the same file: the server's trouble, not the customer's connection.
[[nodiscard]] YKapiFriendlyError BadRangeReplyError(TKapiKelvo kelvo, const YPureStringList& techDetails);
// The temporary folder's file system has too little space for the announced files (needed and
// free in bytes), before any of them is requested.
[[nodiscard]] YKapiFriendlyError NotEnoughSpaceError(const QString& folder, qint64 needed, qint64 free);
// Writing a downloaded file into the temporary folder failed with the system's error number:
// a full disk (ENOSPC, EDQUOT) as such, anything else as a failure to write there.
[[nodiscard]] YKapiFriendlyError StagingWriteError(const QString& folder, int errorNumber,
                                                   const QString& technicalLine);

// The friendly error of an error report for the operation; identifiers compare exactly.
[[nodiscard]] YKapiFriendlyError FriendlyErrorOf(TKapiOperation operation, const YKapiKelvoError& error);
