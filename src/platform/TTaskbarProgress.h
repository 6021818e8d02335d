#pragma once

#include "TPureObject.h"

#include <QDBusConnection>
#include <QString>

enum TTaskbarProgressState { psHidden, psIndeterminate, psDeterminate };
// The states in which the progress is shown.
using TTaskbarProgressStyle = TTaskbarProgressState;

// The progress of a long task on the program's taskbar button. Where the desktop offers no
// such thing it only keeps its values: the program works the same without it.
class TTaskbarProgress final : public TPureObject {
public:
    // For the program's desktop entry (its file name without ".desktop"), on the session bus.
    explicit TTaskbarProgress(const QString& desktopFileName);
    // On the given bus connection; a connection that is not connected leaves the progress off.
    TTaskbarProgress(const QString& desktopFileName, const QDBusConnection& bus);
    // Hides the progress.
    ~TTaskbarProgress() override;

    // The range and the value; always Min <= Position <= Max (0, 100 and 0 at first). A new
    // bound moves the other bound and the position as far as needed to keep that.
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);
    void SetState(TTaskbarProgressState state);
    void Show(TTaskbarProgressStyle style) { SetState(style); }
    void Hide() { SetState(psHidden); }

    [[nodiscard]] int Min() const noexcept { return fMin; }
    [[nodiscard]] int Max() const noexcept { return fMax; }
    [[nodiscard]] int Position() const noexcept { return fPosition; }
    [[nodiscard]] TTaskbarProgressState State() const noexcept { return fState; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    void ApplyState();
    void ApplyValue();
    // What the desktop shows: whether the progress is visible and its fraction (0 to 1).
    void Publish(bool visible, double fraction);

    QDBusConnection fBus;
    const QString fApplicationUri;
    TTaskbarProgressState fState = psHidden;
    int fMin = 0;
    int fMax = 100;
    int fPosition = 0;
    // The last published values, so that a download's many reports send each change once.
    bool fPublished = false;
    bool fPublishedVisible = false;
    double fPublishedFraction = -1;
};

using YTaskbarProgress = TRef<TTaskbarProgress>;
