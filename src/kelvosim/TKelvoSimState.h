#pragma once

#include "TKelvoSimRequest.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TKelvoScenario;
struct TKelvoSimFault;
struct TKelvoSimFile;

// What the simulator's server threads share, under one mutex: the current scenario with the
// counts of its faults and cuts, the request list, the log and the signal that the server
// stops, which ends every wait of a transfer or a delayed reply.
class TKelvoSimState final {
public:
    explicit TKelvoSimState(TKelvoScenario scenario);
    TKelvoSimState(const TKelvoSimState&) = delete;
    TKelvoSimState& operator=(const TKelvoSimState&) = delete;

    // The counts of the faults' and cuts' "times" start again with a new scenario.
    void SetScenario(TKelvoScenario scenario);
    [[nodiscard]] std::shared_ptr<const TKelvoScenario> Scenario() const;

    // Whether the fault or the cut of the file applies to a request answered from
    // servedFrom, counting its use. Counts belong to the current scenario: a request still
    // answered from a replaced one gets the fault or the cut without counting.
    [[nodiscard]] bool TakeFault(const std::shared_ptr<const TKelvoScenario>& servedFrom,
                                 const TKelvoSimFault& fault);
    [[nodiscard]] bool TakeCut(const std::shared_ptr<const TKelvoScenario>& servedFrom,
                               const TKelvoSimFile& file);

    // Logs the request's line and adds it to the request list.
    void Record(TKelvoSimRequest request);
    [[nodiscard]] std::vector<TKelvoSimRequest> Requests() const;
    void ClearRequests();

    void SetLogSink(std::function<void(const std::string& line)> sink);
    // Writes one line to the sink with its control characters replaced.
    void Log(const std::string& line);

    // Setting it wakes every SleepUnlessStopping.
    void SetStopping(bool stopping);
    [[nodiscard]] bool IsStopping() const;
    // False when the server began to stop before the time was up.
    [[nodiscard]] bool SleepUnlessStopping(int milliseconds);

private:
    mutable std::mutex fMutex; // guards everything below
    std::shared_ptr<const TKelvoScenario> fScenario;
    std::map<const TKelvoSimFault*, int> fFaultUses;
    std::map<const TKelvoSimFile*, int> fCutUses;
    std::vector<TKelvoSimRequest> fRequests;
    std::function<void(const std::string&)> fLogSink;
    std::atomic<bool> fStopping = false; // set under fMutex, so that waiting transfers wake
    std::condition_variable fStopSignal;
};
