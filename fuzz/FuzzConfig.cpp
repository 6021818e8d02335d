// Arbitrary bytes as Config.json. Loading must never raise and never crash: every damaged file
// gives the default configuration. The reading itself is fuzzed through LoadFromFile's inner
// reader, and each accepted file must survive being written again and read back unchanged.

#include "TTandrelConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

// A file that names keyring items must never reach the keyring of whoever runs the fuzzer: without
// a session bus the passwords read back empty, as the reader gives them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    YTandrelConfig config;
    try {
        config = TTandrelConfig::ReadFromUtf8(bytes);
    } catch (const std::exception&) {
        return 0; // what LoadFromFile turns into the default configuration
    }
    static QTemporaryDir folder;
    const QString path = folder.filePath(u"Config.json"_s);
    config->SaveToFile(path);
    const YTandrelConfig again = TTandrelConfig::LoadFromFile(path);
    const auto sameCredentials = [](const auto& a, const auto& b) {
        return a ? b && a->Info() == b->Info() : !b;
    };
    if (config->ProxyRouting()->Info() != again->ProxyRouting()->Info() ||
        !sameCredentials(config->KapiAuthorization(), again->KapiAuthorization()) ||
        !sameCredentials(config->ProxyAuthorization(), again->ProxyAuthorization()))
        std::abort(); // a configuration that does not survive its own file
    return 0;
}
