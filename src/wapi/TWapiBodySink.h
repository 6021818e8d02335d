#pragma once

#include <functional>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The value of a response's first header field of that name (any letter case); empty if none.
using TWapiHeaderLookup = std::function<QString(QStringView name)>;

// Takes the body of a successful response (2xx) piece by piece as it arrives, so that a body
// of any size never has to fit into memory; the bodies of other responses (errors, redirects)
// stay in memory. Its functions run on the thread that executes the call; returning false ends
// the exchange with a failure, and the sink knows why.
class TWapiBodySink {
public:
    virtual ~TWapiBodySink() = default;
    // A successful response begins, before its first byte; also for an empty body.
    virtual bool Begin(int statusCode, const TWapiHeaderLookup& header) = 0;
    virtual bool Write(QByteArrayView bytes) = 0;
};
