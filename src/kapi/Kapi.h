#pragma once

#include <QDate>
#include <QString>

class TPureLog;

// The edition of the Kelvo server.
enum TKapiKelvo { ggCZ, ggSK };
// The program's user-interface language.
enum TKapiClientLanguage { clCZ, clSK };
// The category of every failure the user sees; the wizard chooses where to go by it.
enum TKapiErrorId {
    eiCommunicationError,
    eiProxyAuthorizationError,
    eiServiceUnavailable,
    eiAccessDenied,
    eiDownloadUnavailable,
    eiSaveFilesError
};

// "CZ" or "SK".
[[nodiscard]] QString KelvoName(TKapiKelvo kelvo);
[[nodiscard]] QString ClientLanguageName(TKapiClientLanguage language);
// "CommunicationError", "ProxyServerAuthorizationError", ... as used in Info texts.
[[nodiscard]] QString ErrorIdName(TKapiErrorId identifier);

// A date as the program shows it to the user: "d.m.yyyy" without leading zeros (3.5.2025).
[[nodiscard]] QString KapiDateText(QDate date);

// The log of the module "Kapi".
TPureLog& KapiLog();
