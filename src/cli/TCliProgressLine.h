#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QString>

// How progress is shown: not at all, as one line rewritten in place on a terminal, or as plain
// lines for a log that somebody watches (a service's journal, a CI job's output).
enum TCliProgressStyle { psNone, psTerminal, psPlain };

// Progress on a terminal: one line rewritten in place ("\r", the text, erase to the end of the
// line). Updates come at most ten times a second, since a terminal that scrolls or a slow
// remote session must not slow the download; a forced update (a new phase, the last amount)
// is shown at once. In the plain style each update is a line of its own, without carriage
// returns or escapes, at most one every ten seconds (forced or not) and the first ten seconds
// after the start, so that a long download shows that it moves while a short run stays quiet
// and nothing floods the log. psNone writes nothing.
class TCliProgressLine final {
public:
    using TClock = std::function<std::chrono::milliseconds()>;
    using TSink = std::function<void(const QByteArray& bytes)>;

    // The sink receives the bytes for the terminal; the clock gives monotonic time.
    TCliProgressLine(TCliProgressStyle style, TSink sink, TClock clock = SteadyClock);
    TCliProgressLine(bool enabled, TSink sink, TClock clock = SteadyClock)
        : TCliProgressLine(enabled ? psTerminal : psNone, std::move(sink), std::move(clock)) {}
    ~TCliProgressLine();
    TCliProgressLine(const TCliProgressLine&) = delete;
    TCliProgressLine& operator=(const TCliProgressLine&) = delete;

    [[nodiscard]] bool Enabled() const noexcept { return fStyle != psNone; }
    // Whether Show would write now: a caller can skip making a text nobody will see.
    [[nodiscard]] bool Due(bool force = false) const;
    // Shows the text unless the last update was less than 100 ms ago (forced: always; plain
    // style: 10 s, forced or not). The same text as shown is not written again.
    void Show(const QString& text, bool force = false);
    // Erases the line, so that what follows starts on a clean line.
    void Clear();

    static constexpr std::chrono::milliseconds kMinimumInterval{100};
    static constexpr std::chrono::milliseconds kPlainInterval{10000};
    [[nodiscard]] static std::chrono::milliseconds SteadyClock();

private:
    const TCliProgressStyle fStyle;
    const TSink fSink;
    const TClock fClock;
    QString fShown;
    bool fVisible = false;
    std::chrono::milliseconds fLastUpdate{};
};
