#pragma once

#include <QString>

// The edition of the Kelvo server.
enum TKapiKelvo { ggCZ, ggSK };
// The program's user-interface language.
enum TKapiClientLanguage { clCZ, clSK };

// "CZ" or "SK".
[[nodiscard]] QString KelvoName(TKapiKelvo kelvo);
[[nodiscard]] QString ClientLanguageName(TKapiClientLanguage language);
