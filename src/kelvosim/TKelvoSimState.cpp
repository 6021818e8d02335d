/*
 * Keeps what the server threads share behind one mutex: the current scenario, the use counts of
 * its faults and cuts, the request list, the log sink and the stop flag. Threads take a scenario
 * snapshot and pass it back to TakeFault or TakeCut, so counts only move for the current scenario.
 * SleepUnlessStopping waits on a condition variable that SetStopping wakes.
 */
#include "TKelvoSimState.h"

#include "TKelvoScenario.h"

#include <algorithm>
#include <chrono>
#include <iostream>

TKelvoSimState::TKelvoSimState(TKelvoScenario scenario)
    : fScenario(std::make_shared<const TKelvoScenario>(std::move(scenario)))
    , fLogSink([](const std::string& line) { std::cerr << line << std::endl; }) {}

// The new scenario is built outside the lock. The counts are cleared because they are keyed by the
// addresses of the old scenario's faults and files.
void TKelvoSimState::SetScenario(TKelvoScenario scenario) {
    auto replacement = std::make_shared<const TKelvoScenario>(std::move(scenario));
    std::lock_guard lock(fMutex);
    fScenario = std::move(replacement);
    fFaultUses.clear();
    fCutUses.clear();
}

std::shared_ptr<const TKelvoScenario> TKelvoSimState::Scenario() const {
    std::lock_guard lock(fMutex);
    return fScenario;
}

// A negative times means unlimited and needs no lock. With times 2, the first two calls see counts
// 0 and 1 and apply, and the third sees 2 and does not. A stale scenario short-circuits before the
// count is touched.
bool TKelvoSimState::TakeFault(const std::shared_ptr<const TKelvoScenario>& servedFrom,
                               const TKelvoSimFault& fault) {
    if (fault.times < 0)
        return true;
    std::lock_guard lock(fMutex);
    return servedFrom != fScenario || fFaultUses[&fault]++ < fault.times;
}

bool TKelvoSimState::TakeCut(const std::shared_ptr<const TKelvoScenario>& servedFrom,
                             const TKelvoSimFile& file) {
    if (file.cutTimes < 0)
        return true;
    std::lock_guard lock(fMutex);
    return servedFrom != fScenario || fCutUses[&file]++ < file.cutTimes;
}

// The line is logged before the lock is taken, because Log locks the same non-recursive mutex.
void TKelvoSimState::Record(TKelvoSimRequest request) {
    std::string line =
        "kelvo-sim: " + request.method + " " + request.path + " -> " + std::to_string(request.status);
    if (!request.outcome.empty())
        line += " (" + request.outcome + ")";
    if (!request.body.empty())
        line += " " + request.body;
    Log(line);
    std::lock_guard lock(fMutex);
    fRequests.push_back(std::move(request));
}

std::vector<TKelvoSimRequest> TKelvoSimState::Requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
}

void TKelvoSimState::ClearRequests() {
    std::lock_guard lock(fMutex);
    fRequests.clear();
}

void TKelvoSimState::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(fMutex);
    fLogSink = std::move(sink);
}

void TKelvoSimState::Log(const std::string& line) {
    // Paths and quoted values come from the client: control characters in them must not
    // reach a terminal.
    std::string printable = line;
    std::replace_if(
        printable.begin(), printable.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
    // The sink is called under the lock, so lines from several threads never interleave and
    // SetLogSink cannot swap the sink in the middle of a call.
    std::lock_guard lock(fMutex);
    if (fLogSink)
        fLogSink(printable);
}

// The flag is written under the mutex, so a waiter between testing its predicate and blocking
// cannot miss the notification.
void TKelvoSimState::SetStopping(bool stopping) {
    {
        std::lock_guard lock(fMutex);
        fStopping = stopping;
    }
    fStopSignal.notify_all();
}

bool TKelvoSimState::IsStopping() const {
    return fStopping;
}

bool TKelvoSimState::SleepUnlessStopping(int milliseconds) {
    std::unique_lock lock(fMutex);
    // The predicate is true when stopping, and inverting it gives false. If the server is already
    // stopping, this returns false at once, as it does after a zero or negative wait when
    // stopping.
    return !fStopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return fStopping.load(); });
}
