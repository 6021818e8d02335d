// The shell of the free desktops: xdg-open for files and addresses, the FileManager1 service of
// the session bus for folders.
#include "PlatformShell.h"

#include <memory>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Some openers run the program in the foreground instead of handing it over; one still busy
// after this long has started it.
constexpr int kBusyOpenerMs = 5000;
// How long a file manager may take to be started by the bus and answer.
constexpr int kFileManagerCallMs = 10000;

// Delivers one result, later on the main thread and only while the context lives.
class TResultOnce {
public:
    TResultOnce(const QObject* context, TShellResult done)
        : fContext(const_cast<QObject*>(context))
        , fHasContext(context != nullptr)
        , fDone(std::move(done)) {}

    void Deliver(bool succeeded) {
        if (fDelivered)
            return;
        fDelivered = true;
        if (!fDone || (fHasContext && !fContext))
            return;
        QObject* receiver = fHasContext ? fContext.data() : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            receiver, [done = fDone, succeeded] { done(succeeded); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> fContext;
    const bool fHasContext;
    const TShellResult fDone;
    bool fDelivered = false;
};

} // namespace

bool OpenWithShell(const QString& fileOrAddress) {
    return OpenWithShell(fileOrAddress, nullptr, {});
}

bool OpenWithShell(const QString& fileOrAddress, const QObject* context, TShellResult done) {
    const auto result = std::make_shared<TResultOnce>(context, std::move(done));
    // Without a parent: the program may end while the opener still works, and the opener must
    // not be killed with it. It goes when it has finished.
    auto* opener = new QProcess();
    opener->setProgram(u"xdg-open"_s);
    // The item is one argument: no shell ever reads it.
    opener->setArguments({fileOrAddress});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, result](int exitCode, QProcess::ExitStatus status) {
                         result->Deliver(status == QProcess::NormalExit && exitCode == 0);
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, result](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         result->Deliver(false);
                         opener->deleteLater();
                     });
    QTimer::singleShot(kBusyOpenerMs, opener, [result] { result->Deliver(true); });
    opener->start();
    // Only the fork and exec are waited for, not the opener's work.
    return opener->waitForStarted();
}

void ShowFolderInFileManager(const QString& folderPath) {
    ShowFolderInFileManager(folderPath, nullptr, {});
}

void ShowFolderInFileManager(const QString& folderPath, const QObject* context, TShellResult done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenWithShell(folderPath, context, std::move(done));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowFolders"_s);
    call << QStringList{QUrl::fromLocalFile(folderPath).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerCallMs));
    const auto result = std::make_shared<TResultOnce>(context, done);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, result, folderPath, guard = QPointer<QObject>(const_cast<QObject*>(context)),
                      hasContext = context != nullptr, done](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         if (!watcher->isError()) {
                             result->Deliver(true);
                         } else if (!hasContext || guard) {
                             OpenWithShell(folderPath, guard.data(), done);
                         }
                     });
}
