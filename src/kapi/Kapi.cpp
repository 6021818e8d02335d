#include "Kapi.h"

QString KelvoName(TKapiKelvo kelvo) {
    return kelvo == ggCZ ? QStringLiteral("CZ") : QStringLiteral("SK");
}

QString ClientLanguageName(TKapiClientLanguage language) {
    return language == clCZ ? QStringLiteral("CZ") : QStringLiteral("SK");
}
