/*
 * Tests the shell-opening and folder-showing helpers against a fake xdg-open script and a fake
 * file-manager service on the private session bus. The fixture saves PATH in SetUp and restores it
 * in TearDown, so InstallOpener and RemoveOpeners may rewrite PATH freely within one test. The
 * script appends every argument it receives to a recording file in the fixture's temporary folder,
 * and RecordedArguments reads that file back line by line. The tests clear the recording or count
 * its lines to learn what reached the opener. TFileManager answers ShowFolders and keeps the URIs
 * it was sent, so the last test can tell whether the bus or the shell handled a request.
 */
#include "PlatformShell.h"

#include "../support/QtPrinters.h"
#include "../support/TPrivateSessionBus.h"
#include "../support/WaitUntil.h"

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An xdg-open first on PATH that writes each argument on a line of its own and exits with the
// given code; or none at all.
class ShellOpener : public testing::Test {
protected:
    void SetUp() override { fPath = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", fPath); }

    void InstallOpener(int exitCode) {
        const QString script = fFolder.filePath(u"xdg-open"_s);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The loop appends, so calls pile up in the recording until it is removed. printf '%s\n'
        // writes each argument as it came, so an argument with spaces or quotes stays on one line.
        // The exit code becomes the script's status, which is what the callback reports.
        file.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> '" +
                   Recording().toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
        file.close();
        // Without the execute bit, the lookup on PATH would pass over the script.
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Putting the folder first places this script ahead of any system xdg-open, while the rest
        // of PATH stays searchable.
        qputenv("PATH", fFolder.path().toUtf8() + ':' + fPath);
    }
    // Only the fixture's folder stays on PATH, so an xdg-open is found only if InstallOpener
    // already wrote one there.
    void RemoveOpeners() { qputenv("PATH", fFolder.path().toUtf8()); }

    [[nodiscard]] QString Recording() const { return fFolder.filePath(u"arguments.txt"_s); }
    [[nodiscard]] QStringList RecordedArguments() const {
        QFile file(Recording());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the last newline. A missing file gives an
        // empty list, the same as no call yet.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir fFolder;
    QByteArray fPath;
};

// The file manager's service on the test's bus: records the folders it is asked to show.
class TFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return u"<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowFolders\">"
               u"<arg name=\"URIs\" type=\"as\" direction=\"in\"/>"
               u"<arg name=\"StartupId\" type=\"s\" direction=\"in\"/></method></interface>"_s;
    }
    // Any other member, or a call without exactly two arguments, is left unhandled by returning
    // false.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != u"ShowFolders" || message.arguments().size() != 2)
            return false;
        // The first argument is the list of URIs. Appending keeps the URIs from every call.
        shown.append(message.arguments().at(0).toStringList());
        // Without a reply, the caller's call could only end in a timeout, not in success.
        connection.send(message.createReply());
        return true;
    }

    QStringList shown;
};

} // namespace

TEST_F(ShellOpener, OpensTheItemAsOneArgumentAndReportsTheOpenersAnswer) {
    const struct {
        int exitCode;
        bool succeeded;
    } cases[] = {{0, true}, {4, false}};
    // The name holds spaces, $(...), quotes and a semicolon. Recording it as exactly one argument
    // shows that no shell split or expanded it on the way.
    const QString item = fFolder.filePath(u"Instalace $(rm -rf ~) \"x\"; ls.exe"_s);
    for (const auto& c : cases) {
        // The script appends, so the recording is cleared to make each case see only its own call.
        QFile::remove(Recording());
        InstallOpener(c.exitCode);
        QObject context;
        std::optional<bool> result;
        EXPECT_TRUE(OpenWithShell(item, &context, [&](bool succeeded) { result = succeeded; }));
        // The callback must come later from the event loop, never synchronously from
        // OpenWithShell.
        EXPECT_FALSE(result.has_value()) << "never inside the call";
        ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.succeeded);
        EXPECT_EQ(RecordedArguments(), QStringList{item});
    }
}

TEST_F(ShellOpener, ReportsAMissingOpenerAndCallsNoContextThatIsGone) {
    RemoveOpeners();
    QObject context;
    std::optional<bool> result;
    // With no opener on PATH the call returns false at once, yet the callback still arrives later
    // with false.
    EXPECT_FALSE(OpenWithShell(u"https://www.velmora.example/"_s, &context, [&](bool ok) { result = ok; }));
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);

    InstallOpener(0);
    bool called = false;
    {
        // The page is destroyed as soon as the call returns, while the opener may still be
        // running.
        QObject page;
        EXPECT_TRUE(OpenWithShell(u"https://www.velmora.example/"_s, &page, [&](bool) { called = true; }));
    }
    // Once the argument is recorded, the opener has run. The extra 200 ms let any finish
    // notification be delivered before the check.
    ASSERT_TRUE(WaitUntil([&] { return RecordedArguments().size() == 1; }));
    ProcessEventsFor(200ms);
    EXPECT_FALSE(called);
}

TEST_F(ShellOpener, ShowsAFolderInTheFileManagerOrElseOpensIt) {
    InstallOpener(0);
    const QString folder = fFolder.filePath(u"Uložené instalace"_s);
    ASSERT_TRUE(QDir().mkpath(folder));

    // No file manager on the bus: the folder is opened with the shell.
    QObject context;
    std::optional<bool> result;
    ShowFolderInFileManager(folder, &context, [&](bool ok) { result = ok; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(RecordedArguments(), QStringList{folder});

    // A separate, named connection to the private bus can own the file manager's name without
    // touching the default connection.
    QDBusConnection service =
        QDBusConnection::connectToBus(TSessionBusEnvironment::Address(), u"file-manager"_s);
    ASSERT_TRUE(service.isConnected());
    TFileManager fileManager;
    ASSERT_TRUE(service.registerVirtualObject(u"/org/freedesktop/FileManager1"_s, &fileManager));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.FileManager1"_s));
    result.reset();
    ShowFolderInFileManager(folder, &context, [&](bool ok) { result = ok; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // The folder's name has a space and a non-ASCII letter, so the URI sent must be the fully
    // percent-encoded form.
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(RecordedArguments(), QStringList{folder}) << "the shell is not asked again";
    // Releasing the name and object leaves later tests on the same private bus without a file
    // manager.
    service.unregisterService(u"org.freedesktop.FileManager1"_s);
    service.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    QDBusConnection::disconnectFromBus(u"file-manager"_s);
}
