#pragma once

#include "TPureLog.h"
#include "TWapiCall.h"
#include "TWapiOutcome.h"
#include "TWapiTransfer.h"

// Executes one request over the transfer engine on the calling thread and turns whatever
// happens into exactly one outcome, writing its trace to the "Wapi" log: the request and the
// outcome at Notice, routing, redirects and certificates at Info, and with the log at Progress
// the client's status texts and every block of bytes on the wire (passwords in sent JSON
// masked). A call object serves one execution at a time.
class TWapiWebCall final : public TWapiCall {
public:
    // A null request is a programming error.
    explicit TWapiWebCall(YWapiRequest request);
    [[nodiscard]] static YWapiCall Create(YWapiRequest request);

    // Only exceptions that are no std::exception leave it; every other failure is an outcome.
    [[nodiscard]] YWapiOutcome Execute(const TWapiCallProgress& onProgress,
                                       TWapiBodySink* bodySink = nullptr) override;
    [[nodiscard]] QString Id() const override { return fId; }
    [[nodiscard]] const YWapiRequest& Request() const noexcept { return fRequest; }

    [[nodiscard]] QString InfoDetails() const override;

    // Parses the certificates that calls with these settings trust now, on the calling thread, so
    // that the first call of a session does not wait for them; any thread, any time.
    static void PreloadTrustStore(const TConnectionSettings& connection);
    // Checks that the TLS backend loads, handing it the settings' TLS folder (a log line either
    // way); an empty folder skips the check.
    static void LoadTlsBackend(const TConnectionSettings& connection);
    // Starts OpenSSL and libcurl, which takes some milliseconds the first call would otherwise
    // wait for: meant for a thread of its own while the program sets itself up. From then on the
    // process ends without OpenSSL's clean-up, which only frees memory the system takes back.
    static void StartTlsLibraries() noexcept;

private:
    [[nodiscard]] YWapiOutcome Exchange(const YPureStringList& techDetails);
    [[nodiscard]] TWapiTransferRequest TransferRequest() const;
    [[nodiscard]] TWapiTransferSettings TransferSettings();
    [[nodiscard]] YWapiOutcome OutcomeOf(TWapiTransferResponse& response, const YPureStringList& techDetails);
    [[nodiscard]] YWapiOutcome OutcomeOf(const TWapiTransferFailure& failure,
                                         const YPureStringList& techDetails) const;
    // Forgets the progress callback and writes the pending block of bytes.
    void EndExchange();

    // A line of the call; it writes a pending block of bytes first.
    void Line(TPureLogLevel level, bool separate, QStringView line);
    template <class... Args>
    requires(sizeof...(Args) > 0) void Line(TPureLogLevel level, bool separate, QStringView format,
                                            const Args&... args) {
        CloseLoggedData();
        if (WapiLog().Accepts(level))
            Line(level, separate, FormatWithObjects(format, args...));
    }
    // Reports to the progress callback; true when it asks to cancel.
    bool Report(TWapiDataFlow flow, qint64 total, qint64 soFar);
    void LogData(TWapiDataFlow flow, QByteArrayView bytes);
    void CloseLoggedData();

    const QString fId;
    const YWapiRequest fRequest;
    const TPureLogSender fSender;
    YPureData fLoggedData; // bytes of one direction not yet logged, or null
    TWapiDataFlow fLoggedDataFlow = dfSending;
    qint64 fSendingTotalSize = 0;
    qint64 fReceivingTotalSize = 0;
    TWapiCallProgress fOnProgress; // only while Execute runs
    TWapiBodySink* fBodySink = nullptr;
};

using YWapiWebCall = TRef<TWapiWebCall>;
