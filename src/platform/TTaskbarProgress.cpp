/*
 * Keeps the taskbar progress's range, position and state, and turns them into the visibility and
 * fraction that Publish sends. Each setter first clamps its values so that Min <= Position <= Max
 * holds, then calls ApplyValue or ApplyState. Only the determinate state sends a real fraction;
 * the other two send 0. Publish skips values it has already sent and does nothing without a
 * connected bus, so the setters may be called as often as a download reports.
 */
#include "TTaskbarProgress.h"

#include "Pure.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* StateName(TTaskbarProgressState state) {
    switch (state) {
    case psHidden:
        return "Hidden";
    case psIndeterminate:
        return "Indeterminate";
    case psDeterminate:
        return "Determinate";
    }
    return "?";
}

} // namespace

TTaskbarProgress::TTaskbarProgress(const QString& desktopFileName)
    : TTaskbarProgress(desktopFileName, QDBusConnection::sessionBus()) {}

TTaskbarProgress::TTaskbarProgress(const QString& desktopFileName, const QDBusConnection& bus)
    : fBus(bus)
    , fApplicationUri(u"application://"_s + desktopFileName + u".desktop"_s) {
    // The first state is psHidden, so a connected bus gets one "not visible" update at
    // construction.
    ApplyState();
}

TTaskbarProgress::~TTaskbarProgress() {
    Hide();
}

void TTaskbarProgress::SetMax(int value) {
    // A maximum below the minimum is taken as the minimum: with Min 10, SetMax(5) gives Max 10 and
    // pulls Position down to at most 10.
    fMax = std::max(value, fMin);
    fPosition = std::min(fPosition, fMax);
    ApplyValue();
}

void TTaskbarProgress::SetMin(int value) {
    // A minimum above the maximum is taken as the maximum, and the position is raised to the new
    // minimum if needed.
    fMin = std::min(value, fMax);
    fPosition = std::max(fPosition, fMin);
    ApplyValue();
}

void TTaskbarProgress::SetPosition(int value) {
    fPosition = std::clamp(value, fMin, fMax);
    ApplyValue();
}

void TTaskbarProgress::SetState(TTaskbarProgressState state) {
    fState = state;
    ApplyState();
}

void TTaskbarProgress::ApplyState() {
    switch (fState) {
    case psHidden:
        Publish(false, 0);
        break;
    case psIndeterminate:
        // Visible without a fraction that means anything: the desktops draw no pulsing bar.
        Publish(true, 0);
        break;
    case psDeterminate:
        ApplyValue();
        break;
    }
}

void TTaskbarProgress::ApplyValue() {
    if (fState != psDeterminate)
        return;
    // The sum is taken in 64 bits because Max minus Min can overflow int. Example: Min 0, Max 200,
    // Position 50 gives 0.25; Min equal to Max gives 0.0.
    const qint64 total = qint64(fMax) - fMin;
    Publish(true, total > 0 ? double(qint64(fPosition) - fMin) / double(total) : 0.0);
}

QString TTaskbarProgress::InfoDetails() const {
    return FormatWithObjects(u"State=%s, Min=%d, Max=%d, Position=%d", StateName(fState), fMin, fMax,
                             fPosition);
}
