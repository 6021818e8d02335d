#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QString>

// One line of progress on a terminal, rewritten in place ("\r", the text, erase to the end of
// the line). Updates come at most ten times a second, since a terminal that scrolls or a slow
// remote session must not slow the download; a forced update (a new phase, the last amount)
// is shown at once. A disabled line writes nothing: progress is for people, not for files.
class TCliProgressLine final {
public:
    using TClock = std::function<std::chrono::milliseconds()>;
    using TSink = std::function<void(const QByteArray& bytes)>;

    // The sink receives the bytes for the terminal; the clock gives monotonic time.
    TCliProgressLine(bool enabled, TSink sink, TClock clock = SteadyClock);
    ~TCliProgressLine();
    TCliProgressLine(const TCliProgressLine&) = delete;
    TCliProgressLine& operator=(const TCliProgressLine&) = delete;

    [[nodiscard]] bool Enabled() const noexcept { return fEnabled; }
    // Shows the text unless the last update was less than 100 ms ago (forced: always). The same
    // text as shown is not written again.
    void Show(const QString& text, bool force = false);
    // Erases the line, so that what follows starts on a clean line.
    void Clear();

    static constexpr std::chrono::milliseconds kMinimumInterval{100};
    [[nodiscard]] static std::chrono::milliseconds SteadyClock();

private:
    const bool fEnabled;
    const TSink fSink;
    const TClock fClock;
    QString fShown;
    bool fVisible = false;
    std::chrono::milliseconds fLastUpdate{};
};
