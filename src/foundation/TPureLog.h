/*
 * Declares the per-module log and the sender type of its lines. Every convenience form, from Error
 * to Trace, with or without a sender and format arguments, ends in the single core Write. The
 * formatting forms test Accepts first, so arguments are formatted only when the line will be
 * written.
 */
#pragma once

#include "PureFormat.h"
#include "TPureCriticalSection.h"
#include "TPureLogWriter.h"

#include <atomic>

// The sender of a log line: a text, or an object standing for its class name.
struct TPureLogSender {
    // Left empty when no sender is given; the file writer then shows the module name instead.
    QString text;
    TPureLogSender() = default;
    explicit TPureLogSender(QString senderText)
        : text(std::move(senderText)) {}
    // Implicit, so an object pointer can be passed where a sender is expected; a null object
    // leaves the text empty.
    TPureLogSender(const TPureObject* sender);
    // Lets a counted reference to any TPureObject descendant convert the same way.
    template <class T>
    TPureLogSender(const TRef<T>& sender)
        : TPureLogSender(static_cast<const TPureObject*>(sender.get())) {}
};

// Gives each level four forms: a plain message, a format with at least one argument, and the same
// two with a sender. The requires clause stops a lone message from being taken as a format, so a
// message that contains % is written as it is.
#define PURE_LOG_LEVEL_FORMS(Name, level)                                                                    \
    void Name(QStringView message) {                                                                         \
        Write(level, message);                                                                               \
    }                                                                                                        \
    template <class... Args>                                                                                 \
    requires(sizeof...(Args) > 0) void Name(QStringView format, const Args&... args) {                       \
        Write(level, format, args...);                                                                       \
    }                                                                                                        \
    void Name(const TPureLogSender& sender, QStringView message) {                                           \
        Write(level, sender, 0, message);                                                                    \
    }                                                                                                        \
    template <class... Args>                                                                                 \
    requires(sizeof...(Args) > 0) void Name(const TPureLogSender& sender, QStringView format,                \
                                            const Args&... args) {                                           \
        Write(level, sender, 0, format, args...);                                                            \
    }

// One module's log: a level threshold and the shared writer. Without a writer nothing is
// written. Messages are formatted only when the line will be written.
class TPureLog final : public TPureObject {
public:
    explicit TPureLog(QString module)
        : fModule(std::move(module)) {}

    [[nodiscard]] const QString& Module() const noexcept { return fModule; }
    [[nodiscard]] TPureLogLevel Level() const;
    void SetLevel(TPureLogLevel level);
    [[nodiscard]] YPureLogWriter Writer() const;
    void SetWriter(YPureLogWriter writer);

    // Whether a line of this level would reach the writer now.
    [[nodiscard]] bool Accepts(TPureLogLevel level) const noexcept {
        // Acquire loads read the values stored under the lock without taking it; a false answer
        // skips all formatting, and a true one is checked again under the lock.
        return fHasWriter.load(std::memory_order_acquire) && level <= fLevel.load(std::memory_order_acquire);
    }

    // The core every other form reduces to.
    void Write(TPureLogLevel level, const TPureLogSender& sender, int indentation, QStringView message);
    // Tests Accepts before formatting, so a rejected line never builds its text; the core Write
    // tests again.
    template <class... Args>
    requires(sizeof...(Args) > 0) void Write(TPureLogLevel level, const TPureLogSender& sender,
                                             int indentation, QStringView format, const Args&... args) {
        if (Accepts(level))
            Write(level, sender, indentation, FormatWithObjects(format, args...));
    }
    void Write(TPureLogLevel level, QStringView message) { Write(level, TPureLogSender(), 0, message); }
    template <class... Args>
    requires(sizeof...(Args) > 0) void Write(TPureLogLevel level, QStringView format, const Args&... args) {
        Write(level, TPureLogSender(), 0, format, args...);
    }
    // The object's Info as the message.
    void Write(TPureLogLevel level, const TPureObject* object);

    void Separate(TPureLogLevel level);

    PURE_LOG_LEVEL_FORMS(Error, llError)
    PURE_LOG_LEVEL_FORMS(Warning, llWarning)
    PURE_LOG_LEVEL_FORMS(Notice, llNotice)
    PURE_LOG_LEVEL_FORMS(Info, llInfo)
    PURE_LOG_LEVEL_FORMS(Progress, llProgress)
    PURE_LOG_LEVEL_FORMS(Debug, llDebug)
    PURE_LOG_LEVEL_FORMS(Trace, llTrace)
    // The object's own text keeps its name beside the Info shorthands.
    using TPureObject::Info;
    // Takes an object pointer, which keeps it apart from the inherited Info() with no arguments.
    void Info(const TPureObject* object) { Write(llInfo, object); }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fModule;
    // Mutable, so that const readers such as Level, Writer and InfoDetails can lock.
    mutable TPureCriticalSection fCriticalSection;
    // Starts at llInfo, so any level above llInfo is dropped until SetLevel changes the threshold.
    std::atomic<TPureLogLevel> fLevel{llInfo};
    // Mirrors whether fWriter is set, so Accepts can answer without the lock.
    std::atomic<bool> fHasWriter{false};
    // Read and replaced only while fCriticalSection is held.
    YPureLogWriter fWriter;
};

#undef PURE_LOG_LEVEL_FORMS

using YPureLog = TRef<TPureLog>;
