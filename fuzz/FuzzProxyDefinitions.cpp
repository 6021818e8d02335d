// Arbitrary proxy settings of the desktop session: the environment's proxy variables, the GNOME
// keys as gsettings prints them, or definition texts as they are, turned into the proxy to
// connect through. The first byte picks the source; the rest is split at line ends into the
// values, the last two being the protocol and the host asked about. The system routing never
// fails, and a proxy login in a variable never reaches the definitions (which are logged).

#include "TProxySystemRouting.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void Finding(const char* what) {
    fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\n');
    const auto value = [&parts](int index) { return QString::fromUtf8(parts.value(index)); };

    using TDefinitions = TProxySystemRouting::TDefinitions;
    TDefinitions definitions;
    int next = 0;
    switch (data[0] % 3) {
    case 0:
        definitions = TProxySystemRouting::DefinitionsFromEnvironment(value(0), value(1), value(2), value(3));
        next = 4;
        for (int index = 0; index < 3; ++index)
            if (value(index).contains(u'@') && definitions.proxies.contains(u'@'))
                Finding("a proxy login reached the definitions");
        break;
    case 1:
        definitions = TProxySystemRouting::DefinitionsFromGnome(value(0), value(1), value(2), value(3),
                                                                value(4), value(5));
        next = 6;
        break;
    default:
        definitions = {u"fuzz"_s, value(0), value(1)};
        next = 2;
        break;
    }
    if (definitions.source == u"none" && !(definitions.proxies.isEmpty() && definitions.bypass.isEmpty()))
        Finding("definitions without a source");

    static const auto routing = PureNew<TProxySystemRouting>();
    const YProxyServer server = routing->ServerFromDefinitions(definitions, value(next), value(next + 1));
    if (server &&
        (server->Host().isEmpty() || server->Host().contains(u':') || server->Host().contains(u' ')))
        Finding("a proxy with a host that is no host");
    return 0;
}
