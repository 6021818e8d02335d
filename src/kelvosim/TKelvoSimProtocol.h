#pragma once

#include <string_view>

class TKelvoScenario;
struct TKelvoSimExchange;
struct TKelvoSimFault;
class TKelvoSimState;

// The Kelvo server's calls: both editions' session starts and the two service calls under
// the API address, answered from the scenario with its faults. Every request is checked as
// strictly as the protocol allows; one that breaks a rule is refused with 400 and a
// BadRequest error that says which.
class TKelvoSimProtocol final {
public:
    static constexpr std::string_view kStartSessionPathCZ = "/installgate/iginfo/StartSession";
    static constexpr std::string_view kStartSessionPathSK = "/sk/installgate/iginfo/StartSession";

    explicit TKelvoSimProtocol(TKelvoSimState& state);

    // Whether the path is one of the calls under the scenario's addresses.
    [[nodiscard]] static bool Answers(std::string_view path, const TKelvoScenario& scenario);
    // Answers a POST to a path that Answers.
    void Serve(TKelvoSimExchange& exchange);

private:
    // The edition of the address called, "CZ" or "SK"; the body's SourceKelvo names the same.
    void StartSession(TKelvoSimExchange& exchange, std::string_view edition);
    void GetProducts(TKelvoSimExchange& exchange);
    void PrepareProductDownload(TKelvoSimExchange& exchange);
    // Applies a fault unless its times are used up; true when it replaced the reply.
    [[nodiscard]] bool ApplyFault(TKelvoSimExchange& exchange, const TKelvoSimFault& fault);

    TKelvoSimState& fState;
};
