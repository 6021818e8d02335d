#include "TCliProgressLine.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QByteArray kEraseLine = "\r\x1b[K";
} // namespace

TCliProgressLine::TCliProgressLine(TCliProgressStyle style, TSink sink, TClock clock)
    : fStyle(style)
    , fSink(std::move(sink))
    , fClock(std::move(clock)) {
    // A short run stays quiet in a log: the first plain line comes after the first interval.
    if (fStyle == psPlain)
        fLastUpdate = fClock();
}

TCliProgressLine::~TCliProgressLine() {
    Clear();
}

std::chrono::milliseconds TCliProgressLine::SteadyClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool TCliProgressLine::Due(bool force) const {
    if (fStyle == psNone)
        return false;
    if (fStyle == psPlain)
        return fClock() - fLastUpdate >= kPlainInterval;
    if (!fVisible)
        return true;
    return force || fClock() - fLastUpdate >= kMinimumInterval;
}

void TCliProgressLine::Show(const QString& text, bool force) {
    if (fStyle == psNone || (fVisible && text == fShown) || !Due(force))
        return;
    if (fStyle == psPlain)
        fSink(text.toUtf8() + '\n');
    else
        fSink(kEraseLine + text.toUtf8());
    fShown = text;
    fVisible = true;
    fLastUpdate = fClock();
}

void TCliProgressLine::Clear() {
    if (fStyle == psNone || !fVisible)
        return;
    // A plain line stays: it is part of the log, and what follows begins on a line of its own.
    if (fStyle == psTerminal)
        fSink(kEraseLine);
    fVisible = false;
    fShown.clear();
}
