#pragma once

#include "KapiJson.h"
#include "TKapiFileLinkList.h"
#include "TPureData.h"

// The readers of the session's replies. Each takes the reply's top-level object and raises
// (EJsonReadingError, EKapiInvalidKelvoResponse, EPureConversionError) for anything the session
// cannot use; the session turns every such exception into a friendly error.

// StartSession: the API address the session calls next; only an https address is accepted.
[[nodiscard]] QString ReadApiBaseUrl(const TJsonValue& root);

// PrepareProductDownload: what the download needs.
struct TKapiPreparedDownload {
    YKapiFileLinkList links;           // never empty, every URL is https
    YPureData installTxiContent;       // null when the server sent none
    QString installationStartFileName; // spelt as in its link
};
[[nodiscard]] TKapiPreparedDownload ReadPreparedDownload(const TJsonValue& root);
