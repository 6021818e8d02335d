#include "TCliProgressLine.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QByteArray kEraseLine = "\r\x1b[K";
} // namespace

TCliProgressLine::TCliProgressLine(bool enabled, TSink sink, TClock clock)
    : fEnabled(enabled)
    , fSink(std::move(sink))
    , fClock(std::move(clock)) {}

TCliProgressLine::~TCliProgressLine() {
    Clear();
}

std::chrono::milliseconds TCliProgressLine::SteadyClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void TCliProgressLine::Show(const QString& text, bool force) {
    if (!fEnabled || (fVisible && text == fShown))
        return;
    const std::chrono::milliseconds now = fClock();
    if (!force && fVisible && now - fLastUpdate < kMinimumInterval)
        return;
    fSink(kEraseLine + text.toUtf8());
    fShown = text;
    fVisible = true;
    fLastUpdate = now;
}

void TCliProgressLine::Clear() {
    if (!fEnabled || !fVisible)
        return;
    fSink(kEraseLine);
    fVisible = false;
    fShown.clear();
}
