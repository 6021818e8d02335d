#pragma once

#include "TWizardCoordinatorInterface.h"
#include "TWizardFrame.h"

#include <functional>

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;
class QShortcut;
class QTimer;
class TLinkLabel;

enum TWizardRunningMode { rmNormal, rmDebug };

// The program's one window: a header with the presented page's titles and the maker's logo, a
// footer with the link label and the Back, Next and Cancel buttons, and between them the stack
// of pages. It knows nothing of the download itself: the coordinator, made when the window is
// first shown, decides which page comes next through the navigation operations below.
class TWizardForm final : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 570;
    static constexpr int ClientHeight = 464;

    // Makes the coordinator for the window when it is first shown; the window owns it.
    using TCoordinatorFactory = std::function<YWizardCoordinator(TWizardForm& form)>;

    // The program's own flow comes from TWizardCoordinator::Factory(); tests bring their own.
    explicit TWizardForm(TCoordinatorFactory coordinatorFactory, QWidget* parent = nullptr);
    ~TWizardForm() override;

    // The page on top of the stack, or null when the stack is empty.
    [[nodiscard]] TWizardFrame* PresentedFrame() const;
    // The pages from the first to the one on top.
    [[nodiscard]] QList<TWizardFrame*> Frames() const;

    // Pushes the page and presents it; the window takes ownership. A transient page that was
    // presented before goes once the current event has been handled; a persistent one stays
    // below, disabled.
    void NavigateTo(TWizardFrame* newFrame);
    // Cancels and destroys the presented page; returns the page presented now, or null.
    TWizardFrame* NavigateToPreviousFrame();
    // Pops pages until one of the kind is on top, or the stack is empty; returns the presented page.
    TWizardFrame* NavigateToPrevious(TWizardFrameClass frameClass);
    template <class Frame>
    Frame* NavigateToPrevious() {
        return static_cast<Frame*>(NavigateToPrevious(&Frame::staticMetaObject));
    }
    // Cancels and destroys every page of the kind, wherever it is in the stack.
    void RemoveFrame(TWizardFrameClass frameClass);

    // Once only: " (Debug)" in the caption, and every page, present and future, learns of it.
    void ActivateDebugMode();
    [[nodiscard]] TWizardRunningMode RunningMode() const noexcept { return fRunningMode; }

    // Closes the window at the end of the flow, when no page has work left to wind down.
    void Finish();

    // Whether the window was closed while a page's background work ran: that work was cancelled
    // and given the grace, but its worker may still hold what it used.
    [[nodiscard]] bool ClosedDuringWork() const noexcept { return fClosedDuringWork; }

Q_SIGNALS:
    // The window has closed for good (after the grace of a cancelled progress page).
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void UpdateFrameControls();
    void PresentFrame(TWizardFrame* frame);
    // Keys of the window's own controls and pages, before the control with the focus sees them.
    bool KeyPressed(QWidget* receiver, const QKeyEvent& key);
    // Whether the user lets the presented page's work go: asked only where something would be
    // lost. The question goes by itself (as a No) when the page moves on meanwhile.
    bool ConfirmStopWork();
    void EndStopQuestion();

    void LogoClick();
    void LinkLabelClick();
    void BackButtonClick();
    void NextButtonClick();
    void CancelButtonClick();

    TCoordinatorFactory fCoordinatorFactory;
    YWizardCoordinator fCoordinator;
    TWizardRunningMode fRunningMode = rmNormal;
    bool fShownBefore = false;
    bool fGraceOver = false;
    bool fClosedDuringWork = false;
    // The key press last seen, while it goes on to the parents of its control.
    const QKeyEvent* fKeyHandled = nullptr;
    int fKeyHandledCode = 0;
    // The page about which the stop question is open, if one is.
    QPointer<TWizardFrame> fStopQuestionFrame;

    QWidget* fTopPanel;
    QLabel* fMainTitle;
    QLabel* fSubTitle;
    QLabel* fLogo;
    QWidget* fBottomPanel;
    TLinkLabel* fLinkLabel;
    QShortcut* fLinkShortcut;
    QPushButton* fBackButton;
    QPushButton* fNextButton;
    QPushButton* fCancelButton;
    QWidget* fFramesPanel;
    QTimer* fGrace;
};
