#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// What a taskbar sees of the launcher entry signals on a bus: for each signal the entry and
// "hidden" or the fraction shown. Kept free of the program's headers, which moc cannot read.
class TLauncherEntryListener final : public QObject {
    Q_OBJECT
public:
    explicit TLauncherEntryListener(const QString& address)
        : fBus(QDBusConnection::connectToBus(address, QStringLiteral("taskbar"))) {
        fListening = fBus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                  QStringLiteral("Update"), this, SLOT(Update(QString, QVariantMap)));
        // A call answered by the bus, so that the listening has begun before the test goes on.
        fBus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }
    ~TLauncherEntryListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("taskbar")); }

    [[nodiscard]] bool Listening() const noexcept { return fListening; }

    QStringList entries;
    QStringList seen;

public Q_SLOTS:
    void Update(const QString& entry, const QVariantMap& properties) {
        entries.append(entry);
        if (!properties.value(QStringLiteral("progress-visible")).toBool())
            seen.append(QStringLiteral("hidden"));
        else
            seen.append(QString::number(properties.value(QStringLiteral("progress")).toDouble()));
    }

private:
    QDBusConnection fBus;
    bool fListening = false;
};
