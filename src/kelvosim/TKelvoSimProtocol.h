#pragma once

#include "TKelvoSimulator.h"

#include <string_view>

struct TKelvoSimExchange;
class TKelvoSimState;

// The Kelvo server's calls: both editions' session starts and the two service calls under
// the API address, answered from the scenario with its faults. Every request is checked as
// strictly as the protocol allows; one that breaks a rule is refused with 400 and a
// BadRequest error that says which.
class TKelvoSimProtocol final {
public:
    explicit TKelvoSimProtocol(TKelvoSimState& state);

    // Whether the path is one of the calls under the scenario's addresses.
    [[nodiscard]] static bool Answers(std::string_view path, const TKelvoScenario& scenario);
    // Answers a POST to a path that Answers.
    void Serve(TKelvoSimExchange& exchange);

private:
    void StartSession(TKelvoSimExchange& exchange, TKelvoSimEdition edition);
    void GetProducts(TKelvoSimExchange& exchange);
    void PrepareProductDownload(TKelvoSimExchange& exchange);
    // Applies a fault unless its times are used up; true when it replaced the reply.
    [[nodiscard]] bool ApplyFault(TKelvoSimExchange& exchange, const TKelvoSimFault& fault);

    TKelvoSimState& fState;
};
