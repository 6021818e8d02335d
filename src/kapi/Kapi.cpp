/*
 * Turns the module's enums and dates into the fixed texts used in messages, and keeps the module's
 * one log, made on first use by KapiLog.
 */
#include "Kapi.h"

#include "PureGlobals.h"
#include "TPureLog.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

// Any value other than ggCZ gives "SK".
QString KelvoName(TKapiKelvo kelvo) {
    return kelvo == ggCZ ? u"CZ"_s : u"SK"_s;
}

QString ClientLanguageName(TKapiClientLanguage language) {
    return language == clCZ ? u"CZ"_s : u"SK"_s;
}

QString ErrorIdName(TKapiErrorId identifier) {
    // Indexed by the enum's value, so the order must follow TKapiErrorId.
    static const std::array<QString, 6> names = {u"CommunicationError"_s,  u"ProxyServerAuthorizationError"_s,
                                                 u"ServiceUnavailable"_s,  u"AccessDenied"_s,
                                                 u"DownloadUnavailable"_s, u"SaveFilesError"_s};
    // at() throws std::out_of_range for a value outside 0 to 5.
    return names.at(std::size_t(identifier));
}

QString KapiDateText(QDate date) {
    return date.toString(u"d.M.yyyy");
}

namespace {
std::atomic<TPureLog*> gKapiLog;
} // namespace

TPureLog& KapiLog() {
    return PureGlobal(gKapiLog, [] { return PureNew<TPureLog>(u"Kapi"_s); });
}
