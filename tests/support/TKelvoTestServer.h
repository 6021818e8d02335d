#pragma once

#include "TKapiAuthorization.h"
#include "TKapiClient.h"
#include "TKapiCompany.h"
#include "TKapiProductList.h"
#include "TKapiSession.h"
#include "TKelvoSimulator.h"
#include "TProxyConfig.h"

#include <filesystem>
#include <memory>

class QTemporaryDir;

// What a sign-in on the test server brought: each part stays null when it did not arrive in time.
struct TKelvoTestLogin {
    YKapiSession session;
    YKapiCompany company;
    YKapiProductList products;
};

// kelvo-sim on loopback over HTTPS as the server of the wizard's tests and screenshots; its
// connection settings lead the Czech edition's session start to it and trust its certificate
// authority.
class TKelvoTestServer final {
public:
    // The certificates go to certFolder, or to a temporary folder of the server's own.
    explicit TKelvoTestServer(TKelvoScenario scenario, std::filesystem::path certFolder = {});
    TKelvoTestServer(const TKelvoTestServer&) = delete;
    TKelvoTestServer& operator=(const TKelvoTestServer&) = delete;

    [[nodiscard]] TKelvoSimulator& Simulator() noexcept { return fSimulator; }
    [[nodiscard]] const TConnectionSettings& Connection() const noexcept { return fConnection; }

    // The client and the connection of the wizard's Czech edition, going to the server directly.
    [[nodiscard]] static YKapiClient Client();
    [[nodiscard]] static YProxyConfig DirectProxy();

    // Opens a session and fetches the company and its products as the login, running the main
    // loop meanwhile (30 s at most for each call).
    [[nodiscard]] TKelvoTestLogin SignIn(const YKapiAuthorization& authorization) const;

private:
    std::unique_ptr<QTemporaryDir> fOwnCertFolder;
    TKelvoSimulator fSimulator;
    TConnectionSettings fConnection;
};
