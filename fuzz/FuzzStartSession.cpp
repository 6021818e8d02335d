// Arbitrary bytes as the body of a StartSession reply: parsed as the evaluator does, then the
// API address read as the session reads it. The address it accepts is where the credentials go
// next, so an accepted one must be a trimmed https address.

#include "FuzzReplyCheck.h"
#include "KapiReplies.h"
#include "Pure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString url;
    if (!ReadsOrRejects([&] { url = ReadApiBaseUrl(ParseReplyBody(data, size)->Root()); }))
        return 0;
    if (!StartsWithTextIgnoreCase(url, u"https://") || url != Trimmed(url))
        FuzzFinding("an API address that is not a trimmed https address was accepted");
    return 0;
}
