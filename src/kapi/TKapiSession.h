#pragma once

#include "Kapi.h"
#include "KapiDownload.h"
#include "TKapiAuthorization.h"
#include "TKapiClient.h"
#include "TKapiCompany.h"
#include "TKapiFileLinkList.h"
#include "TKapiFileList.h"
#include "TKapiProductList.h"
#include "TKapiTask.h"
#include "TProxyConfig.h"
#include "TWapiCallFactory.h"
#include "TWapiConfig.h"

#include <chrono>
#include <functional>

class TKapiSession;
using YKapiSession = TRef<TKapiSession>;

using TKapiSessionStartDone = std::function<void(const YKapiSession& session)>;
using TKapiGetProductsDone =
    std::function<void(const YKapiCompany& company, const YKapiProductList& products)>;
// installTxiContent: the installer's auxiliary file, or null when the server sent none.
// installationStartFileName: spelt as in its link's URL, which is the name the file is saved under.
using TKapiPrepareProductDownloadDone =
    std::function<void(const YKapiFileLinkList& links, const YPureData& installTxiContent,
                       const QString& installationStartFileName)>;

// The client of the Kelvo server: a session is what a successful Start gives, and it offers the
// calls that follow. Every call returns at once with its task and runs on a worker thread of its
// own; exactly one of its done and failed callbacks then runs on the main thread, or none after
// the task's Cancel. Progress reports are handed over synchronously (the transfer waits for
// them). The callbacks may hold objects of the main thread: they are released there. Every
// failure arrives as a friendly error; missing required arguments are programming errors.
//
// Calls are made on the main thread. A session never changes, so calls may overlap.
class TKapiSession final : public TPureObject {
public:
    // The API address, the client and the configuration are required. Without a factory the
    // calls are real web calls.
    TKapiSession(TKapiKelvo kelvo, QString apiBaseUrl, YKapiClient client, YWapiConfig config,
                 YWapiCallFactory callFactory = nullptr);

    // Posts the client to the edition's start address (StartSessionUrl, which the connection
    // settings may replace) and makes a session with the API address of the reply. Before the
    // call it hands the settings' TLS folder to the TLS layer, which only checks that the
    // backend loads (a log line either way; an empty folder skips that). The session keeps its
    // own copy of the proxy configuration and the settings, and a connection pool that all its
    // calls share, the start included: one connection and one TLS handshake serve them all
    // where the server keeps connections. Client and proxy are required.
    [[nodiscard]] static YKapiTask Start(TKapiKelvo kelvo, const YKapiClient& client,
                                         const YProxyConfig& proxy, const TConnectionSettings& connection,
                                         TKapiSessionStartDone onDone, TKapiFailed onFailed);

    // The company and its licensed products. eiAccessDenied for wrong credentials.
    [[nodiscard]] YKapiTask GetProducts(const YKapiAuthorization& authorization, TKapiGetProductsDone onDone,
                                        TKapiFailed onFailed) const;
    // The links of the product's installation files (never none), the installer's auxiliary file
    // and the name of the file that starts the installation. eiAccessDenied for wrong credentials,
    // eiDownloadUnavailable when the server refuses this product. The licence number must not
    // be empty.
    [[nodiscard]] YKapiTask PrepareProductDownload(const QString& licenseNumber,
                                                   const YKapiAuthorization& authorization,
                                                   TKapiPrepareProductDownloadDone onDone,
                                                   TKapiFailed onFailed) const;
    // Downloads the files one after the other, each named as its link, into a staging folder
    // (TKapiStagingFolder) as the bytes arrive; the files refer to their bytes there. When every
    // link states its size, the free space is checked before the first request. A transfer that
    // breaks off (also a body that ends before its end) is resumed from the bytes on disk up to
    // three times (a Warning line each) where the server accepts ranges; a reply to a range that
    // is not the rest of the same version drops those bytes and starts the file again, as one of
    // the three. A file whose length differs from its link's size fails. Progress
    // comes at the start and the end of each file and about every 100 000 bytes in between, and
    // never goes back; throttleDownload waits 20 ms after each report. Without a progress
    // callback nothing is reported (and the transfer never waits for the main thread). A cancelled or failed
    // download stops at the next report and leaves no file anywhere. Sets the "Wapi" log to Info,
    // so that no file's bytes reach the log. checksums: each file's SHA-256 is computed as its
    // bytes arrive (TKapiFile::Sha256).
    [[nodiscard]] YKapiTask DownloadFiles(const YKapiFileLinkList& links, bool throttleDownload,
                                          TKapiDownloadFilesProgress onProgress,
                                          TKapiDownloadFilesDone onDone, TKapiFailed onFailed,
                                          bool checksums = false) const;

    [[nodiscard]] TKapiKelvo Kelvo() const noexcept { return fKelvo; }
    [[nodiscard]] const QString& ApiBaseUrl() const noexcept { return fApiBaseUrl; }
    [[nodiscard]] const YKapiClient& Client() const noexcept { return fClient; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const TKapiKelvo fKelvo;
    const QString fApiBaseUrl;
    const YKapiClient fClient;
    const YWapiConfig fConfig;
    const YWapiCallFactory fCallFactory;
};
