#include "TTandrelConfig.h"

#include "../support/QtPrinters.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TPureData.h"
#include "TPureEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ConfigFile : public testing::Test {
protected:
    QString Path() const { return fFolder.filePath(u"Config.json"_s); }
    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray Read() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool IsDefault(const YTandrelConfig& config) {
        return !config->KapiAuthorization() && !config->ProxyAuthorization() &&
               config->ProxyRouting()->Supporting<TProxySystemRouting>();
    }

    QTemporaryDir fFolder;
};

} // namespace

TEST_F(ConfigFile, SavedConfigurationReadsBackEqual) {
    auto config = PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"novak"_s, u"Heslo čtyři 4"_s),
                                          PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128),
                                          PureNew<TProxyAuthorization>(u"jan"_s, QString()));
    config->SaveToFile(Path());
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    EXPECT_FALSE(Read().contains("Heslo")) << "passwords are never stored in the clear";
    EXPECT_FALSE(Read().contains(PasswordKey())) << "nor is the key";

    const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(loaded->KapiAuthorization()->UserId(), u"novak"_s);
    EXPECT_EQ(loaded->KapiAuthorization()->Password(), u"Heslo čtyři 4"_s);
    const auto routing = loaded->ProxyRouting()->GetSupported<TProxyCustomRouting>();
    EXPECT_EQ(routing->Host(), u"proxy.corp"_s);
    EXPECT_EQ(routing->Port(), 3128);
    EXPECT_EQ(loaded->ProxyAuthorization()->UserName(), u"jan"_s);
    EXPECT_EQ(loaded->ProxyAuthorization()->Password(), QString());
}

TEST_F(ConfigFile, TheDefaultIsWrittenAsItsRoutingOnly) {
    PureNew<TTandrelConfig>()->SaveToFile(Path());
    EXPECT_EQ(Read(), R"({"Proxy":{"Routing":{"Kind":"System"}}})");
    auto direct = PureNew<TTandrelConfig>();
    direct->SetProxyRouting(PureNew<TProxyDirectRouting>());
    direct->SaveToFile(Path());
    EXPECT_TRUE(TTandrelConfig::LoadFromFile(Path())->ProxyRouting()->Supporting<TProxyDirectRouting>());
}

TEST_F(ConfigFile, MembersAreWrittenInTheirOrder) {
    PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"u"_s, QString()),
                            PureNew<TProxyCustomRouting>(u"h"_s, 8080),
                            PureNew<TProxyAuthorization>(u"p"_s, QString()))
        ->SaveToFile(Path());
    EXPECT_EQ(Read(), R"({"Authorization":{"UserId":"u","Password":""},"Proxy":{"Routing":{"Kind":"Custom",)"
                      R"("Host":"h","Port":8080},"Authorization":{"UserName":"p","Password":""}}})");
}

TEST_F(ConfigFile, ReadsWhatAUserMightHaveWritten) {
    Write("\xEF\xBB\xBF"
          R"({"Authorization": {"UserId": "  novak  ", "Password": ""},)"
          R"( "Proxy": {"Routing": {"Kind": "Direct"}}})");
    const YTandrelConfig config = TTandrelConfig::LoadFromFile(Path());
    EXPECT_EQ(config->KapiAuthorization()->UserId(), u"novak"_s);
    EXPECT_TRUE(config->ProxyRouting()->Supporting<TProxyDirectRouting>());
    EXPECT_FALSE(config->ProxyAuthorization());
}

TEST_F(ConfigFile, AnyDamageGivesTheDefault) {
    const QByteArray otherKey =
        TPureData::EncodedFromStringUsing(PureUtf8Encoding(), ppWithoutPreamble, u"secret"_s)
            ->Encrypt("another key of 28 characters")
            ->EncodeToBase64()
            .toUtf8();
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "\xFF\xFE{}",
        R"({})",
        R"({"Proxy": {}})",
        R"({"Proxy": {"Routing": {"Kind": "system"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Tunnel"}}})",
        R"({"Proxy": {"Routing": {"Kind": ""}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": "h", "Port": "8080"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Port": 8080}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": " ", "Port": 8080}}})",
        R"({"Proxy": {"Routing": {"Kind": "Custom", "Host": "h", "Port": 1.5}}})",
        R"({"Authorization": null, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u"}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": 5, "Password": ""}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u", "Password": "QUJD"}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Authorization": {"UserId": "u", "Password": ")" + otherKey +
            R"("}, "Proxy": {"Routing": {"Kind": "Direct"}}})",
        R"({"Proxy": {"Routing": {"Kind": "Direct"}, "Authorization": {"UserName": "p", "Password": "QUJD"}}})",
    };
    for (const QByteArray& bytes : cases) {
        Write(bytes);
        EXPECT_TRUE(IsDefault(TTandrelConfig::LoadFromFile(Path()))) << bytes.toStdString();
    }
    EXPECT_TRUE(IsDefault(TTandrelConfig::LoadFromFile(fFolder.filePath(u"missing.json"_s))));
}

TEST(ProtectedPasswords, RoundTripAndEmpty) {
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
    const QString protectedText = EncryptPassword(u"žluťoučký kůň"_s);
    EXPECT_FALSE(protectedText.contains(u'\n'));
    EXPECT_EQ(DecryptPassword(protectedText), u"žluťoučký kůň"_s);
    EXPECT_EQ(PasswordKey().size(), 28);
}

TEST_F(ConfigFile, AfterSignInTheFileHoldsTheRoutingAndOnlyTheCredentialsGiven) {
    const auto kapi = PureNew<TKapiAuthorization>(u"novak"_s, u"tajné"_s);
    const auto proxy = PureNew<TProxyAuthorization>(u"jan"_s, u"heslo"_s);
    const struct {
        YKapiAuthorization kapi;
        YProxyAuthorization proxy;
    } cases[] = {{kapi, proxy}, {kapi, nullptr}, {nullptr, proxy}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        // Whatever was stored before must not survive: the file is written afresh.
        PureNew<TTandrelConfig>(PureNew<TKapiAuthorization>(u"old"_s, u"x"_s), PureNew<TProxyDirectRouting>(),
                                PureNew<TProxyAuthorization>(u"old"_s, u"y"_s))
            ->SaveToFile(Path());
        EXPECT_EQ(SaveConfigurationAfterSignIn(Path(), PureNew<TProxyCustomRouting>(u"proxy.corp"_s, 3128),
                                               c.kapi, c.proxy),
                  std::nullopt);
        const YTandrelConfig loaded = TTandrelConfig::LoadFromFile(Path());
        EXPECT_TRUE(loaded->ProxyRouting()->Supporting<TProxyCustomRouting>());
        EXPECT_EQ(loaded->KapiAuthorization() ? loaded->KapiAuthorization()->UserId() : QString(),
                  c.kapi ? u"novak"_s : QString());
        EXPECT_EQ(loaded->ProxyAuthorization() ? loaded->ProxyAuthorization()->Password() : QString(),
                  c.proxy ? u"heslo"_s : QString());
    }
}

TEST_F(ConfigFile, AfterSignInAFileThatCannotBeWrittenIsReportedNotRaised) {
    ASSERT_TRUE(QDir().mkpath(Path())); // a folder where the file should be
    const std::optional<QString> error =
        SaveConfigurationAfterSignIn(Path(), PureNew<TProxySystemRouting>(), nullptr, nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}
