// Arbitrary bytes as the body of a successful JSON response, evaluated the way every JSON call
// of the session evaluates it: a reply, the server's error report ("Error" with "Identifier"
// and "Message"), or a friendly error for a reply that cannot be read. Every error report is
// then turned into the friendly error of each operation and formatted as the log and the
// dialogs show it. The first byte picks the edition, whose texts differ.

#include "FuzzReplyCheck.h"
#include "KapiErrors.h"
#include "TKapiEvaluator.h"
#include "TKapiFriendlyError.h"
#include "TKapiReply.h"
#include "TWapiConfig.h"
#include "TWapiRequest.h"
#include "TWapiResponse.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only a reading error may turn a readable response into an error: its class is the first
// technical line.
void CheckBadReply(const TKapiFriendlyError& error) {
    static const QStringList expected = {u"EJsonReadingError: "_s, u"EKapiJsonParsingError: "_s,
                                         u"EKapiInvalidKelvoResponse: "_s, u"EPureConversionError: "_s};
    const QString first = error.TechDetails()->IsEmpty() ? QString() : error.TechDetails()->First();
    for (const QString& prefix : expected)
        if (first.startsWith(prefix))
            return;
    fprintf(stderr, "%s\n", qPrintable(first));
    FuzzFinding("a response became an error by an unexpected exception");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const TKapiKelvo kelvo = data[0] & 1 ? ggSK : ggCZ;
    static const YWapiRequest request = TWapiRequest::Create(
        wmPost, u"https://127.0.0.1/installgate/iginfo/StartSession"_s, PureNew<TWapiConfig>(), u"Fuzz"_s);
    const auto response = PureNew<TWapiResponse>(
        200, u"OK"_s, DataFromBytes(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))),
        u"Fuzz"_s);
    const auto techDetails = PureNew<TPureStringList>();
    techDetails->Add(u"Response: 200 OK"_s);
    const auto evaluator = PureNew<TKapiEvaluator>(rkJsonReply, kelvo);
    const YPureObject result = evaluator->PostProcess(
        evaluator->ProcessSuccessHttpResponse(response, request, techDetails), request, techDetails);

    if (YKapiKelvoError report; result->Supporting(report)) {
        if (report->Identifier().isEmpty() || report->Message().isEmpty())
            FuzzFinding("an error report without identifier or message");
        for (const TKapiOperation operation : {koStartSession, koGetProducts, koPrepareProductDownload}) {
            const YKapiFriendlyError error = FriendlyErrorOf(operation, report);
            (void)error->Info();
            if (error->Title().isEmpty() || error->Solution().isEmpty())
                FuzzFinding("a friendly error without title or solution");
        }
    } else if (YKapiFriendlyError error; result->Supporting(error)) {
        CheckBadReply(*error);
        (void)error->Info();
    } else if (!result->Hiding<TKapiReply>()) {
        FuzzFinding("a JSON response gave neither a reply, an error report nor a friendly error");
    }
    return 0;
}
