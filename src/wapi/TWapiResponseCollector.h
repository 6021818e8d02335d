#pragma once

#include "TWapiTransferResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class TWapiBodySink;

// Collects what one hop of an exchange receives, as libcurl hands it over: the status line and
// the header fields, and the body. The body of a successful response goes to the sink when there
// is one; every other body stays in memory up to a limit, so that no reply grows without bound.
class TWapiResponseCollector final {
public:
    // The sink is optional and not owned.
    TWapiResponseCollector(TWapiBodySink* sink, qint64 maxContentInMemory)
        : fSink(sink)
        , fMaxContentInMemory(maxContentInMemory) {}

    // Forgets the hop before.
    void Clear();
    // One header line, its line break included or not. A status line starts the fields anew
    // (an interim 100, a proxy's tunnel answer or a redirect came before); a line that begins
    // with a blank continues the field before it.
    void AddHeaderLine(QByteArrayView line);
    // The body of a response with that status begins, announced with that length (0 for none);
    // false when the sink refuses the response.
    [[nodiscard]] bool BeginBody(int status, qint64 announced);
    // The next bytes of the body; false when the sink refuses them or the memory allowed is full.
    [[nodiscard]] bool AddBody(QByteArrayView bytes);
    // Tells the sink of a successful response once per hop, also of one with an empty body;
    // true without a sink, false when it refuses the response.
    [[nodiscard]] bool BeginSink(int status);

    [[nodiscard]] bool HasStatusLine() const noexcept { return !fStatusLine.isEmpty(); }
    [[nodiscard]] bool SinkRefused() const noexcept { return fSinkRefused; }
    [[nodiscard]] bool TooLong() const noexcept { return fTooLong; }
    [[nodiscard]] qint64 Received() const noexcept { return fReceived; }

    // The response of the hop with that status, as it ended at url with method; the collector
    // is empty afterwards.
    [[nodiscard]] TWapiTransferResponse TakeResponse(const QString& url, const QString& method, int status);

private:
    TWapiBodySink* const fSink;
    const qint64 fMaxContentInMemory;
    QString fStatusLine;
    QList<TWapiHeaderField> fHeaders;
    QByteArray fContent;
    bool fToSink = false;      // the body of this hop goes to the sink
    bool fSinkBegun = false;   // the sink was told of this hop's response
    bool fSinkRefused = false; // the sink ended the exchange
    bool fTooLong = false;     // the body would not fit the memory allowed
    qint64 fReceived = 0;
};
