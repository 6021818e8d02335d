/*
 * Implements the module logs. Level and writer are guarded by a critical section, while atomic
 * copies let Accepts skip work without taking the lock. Each write checks Accepts, takes the time,
 * then checks the writer and level again under the lock, since either may change between the two
 * checks. PureGlobal creates two global logs, "Pure" and "App", on first use.
 */
#include "TPureLog.h"

#include "PureApplication.h"
#include "PureGlobals.h"
#include "PureLogs.h"

#include <array>

QString LevelName(TPureLogLevel level) {
    static const std::array<QString, 7> names = {QStringLiteral("Error"),    QStringLiteral("Warning"),
                                                 QStringLiteral("Notice"),   QStringLiteral("Info"),
                                                 QStringLiteral("Progress"), QStringLiteral("Debug"),
                                                 QStringLiteral("Trace")};
    // Indexed by the level's numeric value; at() raises std::out_of_range for a value past the
    // seven names.
    return names.at(std::size_t(level));
}

TPureLogSender::TPureLogSender(const TPureObject* sender) {
    if (sender)
        text = sender->ClassName();
}

TPureLogLevel TPureLog::Level() const {
    TPureSectionLock lock(fCriticalSection);
    return fLevel.load();
}

void TPureLog::SetLevel(TPureLogLevel level) {
    TPureSectionLock lock(fCriticalSection);
    fLevel.store(level);
}

YPureLogWriter TPureLog::Writer() const {
    TPureSectionLock lock(fCriticalSection);
    return fWriter;
}

void TPureLog::SetWriter(YPureLogWriter writer) {
    TPureSectionLock lock(fCriticalSection);
    // The flag changes together with fWriter under the lock; a writer that Accepts reports is
    // confirmed again under the lock in Write.
    fHasWriter.store(bool(writer));
    fWriter = std::move(writer);
}

void TPureLog::Write(TPureLogLevel level, const TPureLogSender& sender, int indentation,
                     QStringView message) {
    if (!Accepts(level))
        return;
    // The time is taken before waiting for the lock, so a line carries the moment it was issued,
    // not the moment it got the lock.
    const TPureDateTime now = std::chrono::system_clock::now();
    TPureSectionLock lock(fCriticalSection);
    if (fWriter && level <= fLevel.load())
        fWriter->Write(now, level, PureCurrentThreadId(), fModule, sender.text, indentation,
                       message.toString());
}

void TPureLog::Write(TPureLogLevel level, const TPureObject* object) {
    // The object's text is built only when the line is accepted.
    if (Accepts(level))
        Write(level, TPureLogSender(), 0, FormatWithObjects(u"%o", object));
}

void TPureLog::Separate(TPureLogLevel level) {
    if (!Accepts(level))
        return;
    const TPureDateTime now = std::chrono::system_clock::now();
    TPureSectionLock lock(fCriticalSection);
    if (fWriter && level <= fLevel.load())
        fWriter->Separate(now, level, PureCurrentThreadId(), fModule);
}

QString TPureLog::InfoDetails() const {
    TPureSectionLock lock(fCriticalSection);
    return FormatWithObjects(u"Module=%s, Level=%s, Writer=%o", fModule, LevelName(fLevel.load()), fWriter);
}

namespace {
std::atomic<TPureLog*> gPureLog;
std::atomic<TPureLog*> gAppLog;
} // namespace

TPureLog& PureLog() {
    return PureGlobal(gPureLog, [] { return PureNew<TPureLog>(QStringLiteral("Pure")); });
}

TPureLog& AppLog() {
    return PureGlobal(gAppLog, [] { return PureNew<TPureLog>(QStringLiteral("App")); });
}
