/*
 * Starts the kelvo simulator when the object is made and keeps the connection settings derived
 * from it: its CA file and the start URL of the Czech edition. SignIn starts a session with these
 * settings, then requests the company and products, and pumps events through WaitUntil until each
 * callback has filled its part of the login.
 */
#include "TKelvoTestServer.h"

#include "TProxyDirectRouting.h"
#include "TPureVersion.h"
#include "WaitUntil.h"

#include <QTemporaryDir>

// fOwnCertFolder is declared before fSimulator, so the temporary folder already exists when the
// simulator is constructed; an empty certFolder selects it.
TKelvoTestServer::TKelvoTestServer(TKelvoScenario scenario, std::filesystem::path certFolder)
    : fOwnCertFolder(certFolder.empty() ? std::make_unique<QTemporaryDir>() : nullptr)
    , fSimulator(std::move(scenario), fOwnCertFolder
                                          ? std::filesystem::path(fOwnCertFolder->path().toStdString())
                                          : std::move(certFolder)) {
    // An empty sink is passed so that the simulator's log stays out of the test output.
    fSimulator.SetLogSink({});
    fSimulator.Start();
    fConnection.additionalCaFile = QString::fromStdString(fSimulator.CaFilePath().string());
    fConnection.startUrl = QString::fromStdString(fSimulator.StartSessionUrl(TKelvoSimEdition::CZ));
}

YKapiClient TKelvoTestServer::Client() {
    return PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ);
}

YProxyConfig TKelvoTestServer::DirectProxy() {
    return PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr);
}

TKelvoTestLogin TKelvoTestServer::SignIn(const YKapiAuthorization& authorization) const {
    TKelvoTestLogin login;
    const YKapiTask start =
        TKapiSession::Start(ggCZ, Client(), DirectProxy(), fConnection,
                            [&login](const YKapiSession& session) { login.session = session; }, {});
    // When no session arrives, the login is returned with all three parts null and no product
    // request is made.
    if (!WaitUntil([&login] { return bool(login.session); }, std::chrono::seconds(30)))
        return login;
    const YKapiTask products =
        login.session->GetProducts(authorization,
                                   [&login](const YKapiCompany& company, const YKapiProductList& list) {
                                       login.company = company;
                                       login.products = list;
                                   },
                                   {});
    // The outcome is not checked: company and products simply stay null when the reply is late.
    WaitUntil([&login] { return bool(login.products); }, std::chrono::seconds(30));
    return login;
}
