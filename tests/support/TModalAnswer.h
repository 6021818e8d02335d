#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// Answers the next modal dialog while the real dialog runs its own event loop: from the moment it
// is made, it watches for a visible modal widget and hands it to the answer once. The answer acts
// like a user (presses a button, ticks a box, closes the window); a dialog left open stays open,
// so the answer must end it. An answer that never found a dialog before it is destroyed or its
// time runs out is a test failure unless it was told that none may come.
class TModalAnswer final : public QObject {
public:
    using TAnswer = std::function<void(QWidget& dialog)>;

    explicit TModalAnswer(TAnswer answer, int timeoutMs = 10000);
    ~TModalAnswer() override;

    [[nodiscard]] bool Answered() const noexcept { return fAnswered; }
    // No dialog is expected; one that appears is a failure (and is left to the test's end).
    void ExpectNone() noexcept { fExpectNone = true; }

private:
    void Poll();

    TAnswer fAnswer;
    QTimer* fTimer;
    int fRemainingPolls;
    bool fAnswered = false;
    bool fExpectNone = false;
};

// The answer that presses the button whose caption is the given one ("&" ignored on both sides).
[[nodiscard]] TModalAnswer::TAnswer PressButton(const QString& caption);

// Presses the button with the caption in the next modal dialog.
class TPressOnNextModal final {
public:
    explicit TPressOnNextModal(const QString& caption)
        : fAnswer(PressButton(caption)) {}
    [[nodiscard]] bool Answered() const noexcept { return fAnswer.Answered(); }

private:
    TModalAnswer fAnswer;
};
