/*
 * Exercises the wizard window from end to end. The fixture builds a TWizardForm whose coordinator,
 * TTestCoordinator, presents a chosen first page when the form calls Start. The tests then drive
 * the window through navigation calls, clicks, key presses and close events. The test pages and
 * the coordinator append "Name.Operation" records to the shared gEvents list, so most checks
 * compare gEvents with the exact order of what the window did to its pages. gEvents is cleared in
 * SetUp and TearDown, and often just before the step under test. TModalAnswer answers the
 * questions the window asks modally, and WaitUntil waits for effects that come later.
 */
#include "TWizardForm.h"

#include "DialogsEnvironment.h"
#include "EPureException.h"
#include "PageControls.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TLayoutCheck.h"
#include "TModalAnswer.h"
#include "TWizardFormTestPages.h"
#include "WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The flow of the tests: presents the first page and records the debug keys.
class TTestCoordinator final : public TWizardCoordinatorInterface {
public:
    // The page factory runs only inside Start, so each window gets a new page, made at the moment
    // the form starts its flow.
    TTestCoordinator(TWizardForm& form, std::function<TWizardFrame*()> firstFrame)
        : fForm(form)
        , fFirstFrame(std::move(firstFrame)) {}

    void Start() override {
        // Recorded before navigating, which is why gEvents reads "Coordinator.Start" ahead of
        // "A.Presented".
        gEvents.append(u"Coordinator.Start"_s);
        fForm.NavigateTo(fFirstFrame());
    }
    // The window calls these for Ctrl+D and Ctrl+Shift+L; the keyboard test expects each record
    // ahead of the edit box's own record of the same key.
    void UserRequiresDebugMode() override { gEvents.append(u"Coordinator.DebugMode"_s); }
    void UserRequiresDisplayLog() override { gEvents.append(u"Coordinator.DisplayLog"_s); }

private:
    TWizardForm& fForm;
    std::function<TWizardFrame*()> fFirstFrame;
};

// What the desktop sends for the close box or Alt+F4: a spontaneous close event.
void CloseFromTheDesktop(QWidget& window) {
    // Marking the event spontaneous makes the window treat it as the user's close box; a plain
    // close() on the form is the program's own closing, which stops work without asking.
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify(), as QTest does: sendEvent() would mark the event as the program's own.
    QCoreApplication::instance()->notify(&window, &event);
}

class WizardForm : public testing::Test {
protected:
    // gEvents is one global for all tests, so it is emptied at both ends to keep one test's
    // records out of the next.
    void SetUp() override { gEvents.clear(); }
    void TearDown() override { gEvents.clear(); }

    // A shown window whose flow starts with the page.
    void Show(std::function<TWizardFrame*()> firstFrame = [] {
        // The default first page is a persistent "A", so it has a link and its titles read "A
        // title" and "A subtitle".
        return new TRecordingFrame(u"A"_s, fpPersistent);
    }) {
        // Replacing fForm destroys any earlier window, which the loop in the no-question test
        // relies on when it calls Show for every case.
        fForm = std::make_unique<TWizardForm>(
            [firstFrame](TWizardForm& form) { return PureNew<TTestCoordinator>(form, firstFrame); });
        fForm->show();
        // A fatal assertion here leaves only Show, and the test goes on; the window must be
        // exposed and active for the key and focus checks to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
        fForm->activateWindow();
    }

    template <class Widget = QWidget>
    [[nodiscard]] Widget* Control(const char* name) const {
        return FindControl<Widget>(*fForm, QString::fromLatin1(name));
    }
    [[nodiscard]] QPushButton* Back() const { return Control<QPushButton>("BackButton"); }
    [[nodiscard]] QPushButton* Next() const { return Control<QPushButton>("NextButton"); }
    [[nodiscard]] QString Title() const { return Control<QLabel>("MainTitle")->text(); }
    [[nodiscard]] QString SubTitle() const { return Control<QLabel>("SubTitle")->text(); }
    [[nodiscard]] QString Link() const { return Control<QLabel>("LinkLabel")->text(); }
    // qobject_cast gives null when the presented page is no TRecordingFrame; TOtherFrame and
    // TWorkFrame derive from it and cast too.
    [[nodiscard]] TRecordingFrame* Presented() const {
        return qobject_cast<TRecordingFrame*>(fForm->PresentedFrame());
    }

    // Destroyed with the fixture after TearDown, so the pages' "Destroyed" records land in gEvents
    // after its clear, and the next SetUp clears them.
    std::unique_ptr<TWizardForm> fForm;
};

} // namespace

TEST_F(WizardForm, IsAFixedWindowWithTheControlsAtTheirPlaces) {
    Show();
    EXPECT_EQ(fForm->windowTitle(), u"Ondrava"_s);
    EXPECT_EQ(fForm->size(), QSize(570, 464));
    EXPECT_EQ(fForm->minimumSize(), fForm->maximumSize()) << "cannot be resized";
    EXPECT_FALSE(fForm->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const struct {
        const char* name;
        QRect geometry; // in the window
    } controls[] = {
        {"TopPanel", {0, 0, 570, 65}},      {"Logo", {496, 14, 56, 35}},
        {"BottomPanel", {0, 426, 570, 38}}, {"BackButton", {306, 433, 75, 25}},
        {"NextButton", {386, 433, 75, 25}}, {"CancelButton", {488, 433, 75, 25}},
        {"FramesPanel", {0, 65, 570, 360}},
    };
    for (const auto& control : controls) {
        QWidget* widget = Control(control.name);
        ASSERT_NE(widget, nullptr);
        // Geometry is taken in window coordinates by mapping each control's origin to the form, so
        // nesting in panels does not change the expected rectangles: BackButton at y 433 sits
        // seven pixels into BottomPanel at y 426.
        EXPECT_EQ(QRect(widget->mapTo(fForm.get(), QPoint(0, 0)), widget->size()), control.geometry)
            << control.name;
    }
    EXPECT_EQ(Control<QPushButton>("BackButton")->text(), u"< &Zpět"_s);
    EXPECT_EQ(Control<QPushButton>("CancelButton")->text(), u"&Storno"_s);
    EXPECT_EQ(Control("Logo")->toolTip(), u"Otevřít web Velmora"_s);
    EXPECT_EQ(Control("Logo")->cursor().shape(), Qt::PointingHandCursor);
    // 570 by 360 is the whole FramesPanel, the same size a TWizardFrame has on its own.
    EXPECT_EQ(Presented()->geometry(), QRect(0, 0, 570, 360)) << "the page fills the frames panel";
    // Header and footer as the user sees them, with a long title and a link.
    fForm->NavigateTo(new TRecordingFrame(u"Přihlašovací údaje pro stahování"_s, fpPersistent));
    ExpectSoundLayout(*fForm);
}

TEST_F(WizardForm, TheFirstPageIsPresentedWithItsTitlesAndButtons) {
    Show();
    EXPECT_EQ(gEvents, QStringList({u"Coordinator.Start"_s, u"A.Presented"_s}));
    EXPECT_EQ(Title(), u"A title"_s);
    EXPECT_EQ(SubTitle(), u"A subtitle"_s);
    EXPECT_EQ(Link(), u"A link"_s);
    EXPECT_FALSE(Back()->isEnabled());
    EXPECT_TRUE(Next()->isEnabled());
    EXPECT_EQ(Next()->text(), u"&Další >"_s);

    // A page that turns Next off in its constructor shows it off from the start; what it changes
    // while presented shows at once.
    fForm->NavigateTo(new TRecordingFrame(u"B"_s, fpPersistent, u"&Uložit"_s, false));
    EXPECT_FALSE(Next()->isEnabled());
    EXPECT_EQ(Next()->text(), u"&Uložit"_s);
    // These setters reach the window at once, with no navigation in between.
    Presented()->SetButtonNextEnabled(true);
    Presented()->SetButtonNextCaption(u"&Instalovat"_s);
    Presented()->SetLinkCaption(QString());
    EXPECT_TRUE(Next()->isEnabled());
    EXPECT_EQ(Next()->text(), u"&Instalovat"_s);
    EXPECT_EQ(Link(), QString());
}

TEST_F(WizardForm, ATransientPageGoesOnceTheEventThatLeftItIsHandled) {
    Show();
    const QPointer<TWizardFrame> first = fForm->PresentedFrame();
    // A transient TRecordingFrame gets no link caption, unlike the persistent pages.
    fForm->NavigateTo(new TRecordingFrame(u"Fetch"_s, fpTransient));
    const QPointer<TWizardFrame> fetch = fForm->PresentedFrame();
    // Over the input page: Back to it, Next off with its old caption, the progress page's titles.
    EXPECT_TRUE(Back()->isEnabled());
    EXPECT_FALSE(Next()->isEnabled());
    EXPECT_EQ(Next()->text(), u"&Další >"_s);
    EXPECT_EQ(Title(), u"Fetch title"_s);
    EXPECT_EQ(SubTitle(), u"Fetch subtitle"_s);
    // The page below stays in the stack, disabled and hidden, while the transient page covers it.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(first->isVisible());

    gEvents.clear();
    // Moving on from a transient page leaves it in place until the current event is handled, so
    // the stack briefly holds three pages.
    fForm->NavigateTo(new TRecordingFrame(u"List"_s, fpPersistent, u"&Vybrat"_s));
    // Still there while the callback that moved on runs; it counts for Back.
    EXPECT_TRUE(fetch);
    EXPECT_EQ(fForm->Frames().size(), 3);
    EXPECT_EQ(Next()->text(), u"&Vybrat"_s);
    // The transient page is deleted after this call returns, so the test waits for the guarded
    // pointer to clear.
    ASSERT_TRUE(WaitUntil([&] { return fetch.isNull(); }));
    EXPECT_EQ(gEvents, QStringList({u"List.Presented"_s, u"Fetch.Destroyed"_s})) << "removed, not cancelled";
    EXPECT_EQ(fForm->Frames(), QList<TWizardFrame*>({first.data(), fForm->PresentedFrame()}));
    EXPECT_TRUE(Back()->isEnabled());

    // Back goes to the input page, never to a progress page.
    EXPECT_EQ(fForm->NavigateToPreviousFrame(), first.data());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(Title(), u"A title"_s);
    EXPECT_FALSE(Back()->isEnabled());
}

TEST_F(WizardForm, BackOnATransientPageCancelsItsWorkAndReturnsToThePageBelow) {
    Show();
    TWizardFrame* first = fForm->PresentedFrame();
    fForm->NavigateTo(new TRecordingFrame(u"Download"_s, fpTransient));
    gEvents.clear();
    QTest::mouseClick(Back(), Qt::LeftButton);
    // Both records come within the click, with no wait: going back cancels and deletes the
    // transient page at once, and the page below gets no second "Presented".
    EXPECT_EQ(gEvents, QStringList({u"Download.Canceled"_s, u"Download.Destroyed"_s}))
        << "the page below is not presented again";
    EXPECT_EQ(fForm->PresentedFrame(), first);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(Next()->isEnabled());
    EXPECT_FALSE(Back()->isEnabled());
}

TEST_F(WizardForm, NavigatingToAKindPopsDownToItOrEmptiesTheStack) {
    // The flow starts with a TOtherFrame, so the stack reads Login, List, Folder from bottom to
    // top.
    Show([] { return new TOtherFrame(u"Login"_s, fpPersistent); });
    fForm->NavigateTo(new TRecordingFrame(u"List"_s, fpPersistent));
    fForm->NavigateTo(new TRecordingFrame(u"Folder"_s, fpPersistent));
    gEvents.clear();
    // A derived kind matches its base kind.
    TWizardFrame* folder = fForm->PresentedFrame();
    // Folder is on top and is a TRecordingFrame, so nothing is popped and the call returns it.
    EXPECT_EQ(fForm->NavigateToPrevious<TRecordingFrame>(), folder) << "the presented page is of the kind";
    // Only Login is a TOtherFrame, so Folder and then List are cancelled and destroyed, top first.
    TWizardFrame* login = fForm->NavigateToPrevious<TOtherFrame>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(Title(), u"Login title"_s);
    EXPECT_EQ(gEvents, QStringList({u"Folder.Canceled"_s, u"Folder.Destroyed"_s, u"List.Canceled"_s,
                                    u"List.Destroyed"_s}));

    // No page of the kind: the stack ends up empty, header and footer cleared.
    fForm->NavigateTo(new TRecordingFrame(u"List"_s, fpPersistent));
    // No page is a QPushButton, so every page is popped and the call returns null.
    EXPECT_EQ(fForm->NavigateToPrevious(&QPushButton::staticMetaObject), nullptr);
    EXPECT_TRUE(fForm->Frames().isEmpty());
    EXPECT_EQ(Title(), QString());
    EXPECT_EQ(SubTitle(), QString());
    EXPECT_EQ(Link(), QString());
    EXPECT_FALSE(Back()->isEnabled());
    EXPECT_FALSE(Next()->isEnabled());
    EXPECT_EQ(Next()->text(), u"&Další >"_s) << "Next keeps its caption";
    EXPECT_THROW(fForm->NavigateToPreviousFrame(), EPureAssertionFailed);
    EXPECT_THROW(fForm->NavigateTo(nullptr), EPureAssertionFailed);
}

TEST_F(WizardForm, RemovingAKindTakesItFromAnywhereAndLeavesTheOthers) {
    Show();
    fForm->NavigateTo(new TOtherFrame(u"Proxy"_s, fpPersistent));
    fForm->NavigateTo(new TRecordingFrame(u"Fetch"_s, fpTransient));
    ASSERT_EQ(fForm->Frames().size(), 3);
    gEvents.clear();
    // Proxy sits in the middle of the stack; removing it leaves Fetch presented on top and the
    // first page below it, so Back stays on.
    fForm->RemoveFrame(&TOtherFrame::staticMetaObject);
    EXPECT_EQ(gEvents, QStringList({u"Proxy.Canceled"_s, u"Proxy.Destroyed"_s}));
    ASSERT_EQ(fForm->Frames().size(), 2);
    EXPECT_EQ(Title(), u"Fetch title"_s);
    EXPECT_TRUE(Back()->isEnabled());
}

TEST_F(WizardForm, DebugModeReachesEveryPageOnceAndEveryLaterPageFirst) {
    Show();
    fForm->NavigateTo(new TRecordingFrame(u"B"_s, fpPersistent));
    gEvents.clear();
    fForm->ActivateDebugMode();
    // The second call must not reach the pages again: A and B each record "Debug" once.
    fForm->ActivateDebugMode();
    EXPECT_EQ(fForm->windowTitle(), u"Ondrava (Debug)"_s);
    EXPECT_EQ(fForm->RunningMode(), rmDebug);
    // A page added in debug mode gets its "Debug" before its "Presented".
    fForm->NavigateTo(new TRecordingFrame(u"C"_s, fpPersistent));
    EXPECT_EQ(gEvents, QStringList({u"A.Debug"_s, u"B.Debug"_s, u"C.Debug"_s, u"C.Presented"_s}));
}

TEST_F(WizardForm, KeysReachTheWindowBeforeTheControls) {
    Show();
    TRecordingFrame* page = Presented();
    page->Edit()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return page->Edit()->hasFocus(); }));
    gEvents.clear();
    // Ctrl+D and Ctrl+L go to the coordinator and still reach the edit box.
    QTest::keyClick(page->Edit(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(page->Edit(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    // Each coordinator record precedes the edit box's "EditKey" for the same key, so the window
    // sees the key first and still passes it on.
    EXPECT_EQ(gEvents, QStringList({u"Coordinator.DebugMode"_s, u"A.EditKey"_s, u"Coordinator.DisplayLog"_s,
                                    u"A.EditKey"_s}));

    // Enter from any control answers Next; a focused button answers it itself.
    gEvents.clear();
    QTest::keyClick(page->Edit(), Qt::Key_Return);
    QTest::keyClick(page->Edit(), Qt::Key_Enter, Qt::KeypadModifier);
    page->Button()->setFocus();
    // A focused button takes Return for itself: it records "A.Button" and Next is not answered.
    QTest::keyClick(page->Button(), Qt::Key_Return);
    page->Edit()->setFocus();
    page->SetButtonNextEnabled(false);
    // With Next off, Enter does nothing, so only three records are expected.
    QTest::keyClick(page->Edit(), Qt::Key_Return);
    EXPECT_EQ(gEvents, QStringList({u"A.Next"_s, u"A.Next"_s, u"A.Button"_s}));

    // The footer link and the logo.
    QList<QUrl> opened;
    // The opener stores the URL instead of opening it; it is reset at once because the lambda
    // refers to a local of this test.
    SetUrlOpener([&](const QUrl& url) { opened.append(url); });
    gEvents.clear();
    QTest::mouseClick(Control("LinkLabel"), Qt::LeftButton);
    QTest::mouseClick(Control("Logo"), Qt::LeftButton);
    SetUrlOpener({});
    EXPECT_EQ(gEvents, QStringList({u"A.Link"_s}));
    EXPECT_EQ(opened, QList<QUrl>({QUrl(u"https://www.velmora.example"_s)}));

    // Esc closes the window at once from an input page.
    QSignalSpy closed(fForm.get(), &TWizardForm::Closed);
    QTest::keyClick(page->Edit(), Qt::Key_Escape);
    // Counted without waiting: from an input page, Closed is emitted within the key press.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(fForm->isVisible());
    EXPECT_FALSE(fForm->ClosedDuringWork());
}

TEST_F(WizardForm, ClosingDuringAProgressPageCancelsHidesAndGivesTheWorkItsGrace) {
    Show();
    // TRecordingFrame asks no stop question, so closing goes ahead without a dialog.
    fForm->NavigateTo(new TRecordingFrame(u"Download"_s, fpTransient));
    QSignalSpy closed(fForm.get(), &TWizardForm::Closed);
    gEvents.clear();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Control("CancelButton"), Qt::LeftButton);
    EXPECT_EQ(gEvents, QStringList({u"Download.Canceled"_s}));
    EXPECT_FALSE(fForm->isVisible()) << "hidden at once";
    EXPECT_EQ(closed.count(), 0);
    // The window is already hidden, so this close must neither cancel the page again nor cut the
    // delay short.
    fForm->close(); // a second request changes nothing
    ASSERT_TRUE(WaitUntil([&] { return closed.count() > 0; }, std::chrono::seconds(5)));
    EXPECT_GE(clock.elapsed(), 1450);
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(closed.count(), 1);
    // True here, unlike the Esc case on an input page.
    EXPECT_TRUE(fForm->ClosedDuringWork());
    EXPECT_EQ(gEvents, QStringList({u"Download.Canceled"_s})) << "cancelled once";
}

// Storno, Esc and the close box ask before the presented page's work is thrown away: No (the
// default) keeps it going, Yes stops it as before. The program's own closing (Ctrl+C, SIGTERM)
// never asks, and neither does a page without work to lose.
TEST_F(WizardForm, StoppingWorkThatWouldBeLostAsksFirst) {
    // TWorkFrame is transient and has a stop question, so the window asks before dropping its
    // work.
    Show();
    fForm->NavigateTo(new TWorkFrame(u"W"_s));
    const struct {
        const char* how;
        std::function<void()> stop;
    } ways[] = {
        {"Storno", [this] { Control<QPushButton>("CancelButton")->click(); }},
        {"Esc", [this] { QTest::keyClick(fForm->PresentedFrame(), Qt::Key_Escape); }},
        {"close box", [this] { CloseFromTheDesktop(*fForm); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        QString title, message, focused, defaultButton;
        QStringList buttons;
        // The handler reads the open dialog, then presses Return on the focused control, which is
        // No, so the work goes on.
        TModalAnswer no([&](QWidget& dialog) {
            title = dialog.windowTitle();
            message = dialog.findChild<THtmlLabel*>(u"MessageLabel"_s)->Html();
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                buttons.append(button->text());
                if (button->isDefault())
                    defaultButton = button->text();
            }
            QWidget* focus = dialog.focusWidget();
            ASSERT_NE(focus, nullptr);
            focused = focus->objectName();
            EXPECT_EQ(dialog.parentWidget(), fForm.get()) << "transient for the window";
            QTest::keyClick(focus, Qt::Key_Return);
        });
        way.stop();
        ASSERT_TRUE(no.Answered());
        EXPECT_EQ(title, u"Dotaz"_s);
        // The page's "question|detail" text shows as a bold first line and a second line after a
        // break.
        EXPECT_EQ(message, u"<b>Přerušit stahování?</b><br>Soubory se ještě stahují."_s);
        EXPECT_EQ(buttons, QStringList({u"&Ano"_s, u"&Ne"_s}));
        EXPECT_EQ(defaultButton, u"&Ne"_s);
        EXPECT_EQ(focused, u"NoButton"_s) << "Enter answers No";
        EXPECT_TRUE(fForm->isVisible());
        // gEvents is not cleared between the ways, so this shows that none of the three cancelled
        // W.
        EXPECT_FALSE(gEvents.contains(u"W.Canceled"_s));
        EXPECT_NE(qobject_cast<TWorkFrame*>(fForm->PresentedFrame()), nullptr);
    }

    // The work ends while the question is open: the question goes with it, nothing is stopped.
    {
        // The handler moves the flow on while the question is open; the window must drop the
        // question and leave the new page as it is.
        TModalAnswer movesOn([&](QWidget&) { fForm->NavigateTo(new TRecordingFrame(u"B"_s, fpPersistent)); });
        Control<QPushButton>("CancelButton")->click();
        ASSERT_TRUE(movesOn.Answered());
    }
    EXPECT_TRUE(fForm->isVisible());
    EXPECT_FALSE(gEvents.contains(u"W.Canceled"_s));
    fForm->NavigateTo(new TWorkFrame(u"W2"_s));

    // Yes: the work is cancelled and the window goes as it did without the question.
    QSignalSpy closed(fForm.get(), &TWizardForm::Closed);
    {
        TModalAnswer yes(PressButton(u"Ano"_s));
        CloseFromTheDesktop(*fForm);
        ASSERT_TRUE(yes.Answered());
    }
    EXPECT_TRUE(gEvents.contains(u"W2.Canceled"_s));
    EXPECT_FALSE(fForm->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return closed.count() > 0; }, std::chrono::seconds(5)));
}

TEST_F(WizardForm, ThereIsNoQuestionWhereNothingIsLostOrTheProgramItselfCloses) {
    // The program's own closing (what Ctrl+C and SIGTERM do) during work.
    Show();
    fForm->NavigateTo(new TWorkFrame(u"W"_s));
    {
        TModalAnswer none(PressButton(u"Ano"_s));
        none.ExpectNone();
        QSignalSpy closed(fForm.get(), &TWizardForm::Closed);
        // A plain close() is the program's own closing, so W is cancelled with no question.
        fForm->close();
        EXPECT_TRUE(gEvents.contains(u"W.Canceled"_s));
        ASSERT_TRUE(WaitUntil([&] { return closed.count() > 0; }, std::chrono::seconds(5)));
    }
    // Esc, Storno and the close box on an input page and on a progress page with nothing to lose.
    for (const TWizardFramePersistence persistence : {fpPersistent, fpTransient}) {
        // Way 0 is Esc on the page, 1 is Storno and 2 is the close box.
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way);
            // Each case needs a new window, since the previous one has closed.
            Show();
            fForm->NavigateTo(new TRecordingFrame(u"P"_s, persistence));
            TModalAnswer none(PressButton(u"Ano"_s));
            none.ExpectNone();
            QSignalSpy closed(fForm.get(), &TWizardForm::Closed);
            if (way == 0)
                QTest::keyClick(fForm->PresentedFrame(), Qt::Key_Escape);
            else if (way == 1)
                Control<QPushButton>("CancelButton")->click();
            else
                CloseFromTheDesktop(*fForm);
            // Waited for in every case, since a transient page closes only after its delay.
            ASSERT_TRUE(WaitUntil([&] { return closed.count() > 0; }, std::chrono::seconds(5)));
        }
    }
}

// The link in the footer is reached by Tab after the buttons, pressed by Enter, Space or its
// accelerator, and a screen reader sees a link it can press.
TEST_F(WizardForm, TheLinkIsAControlOfTheKeyboard) {
    // The ampersand makes N the accelerator of the link.
    Show([] {
        auto* page = new TRecordingFrame(u"A"_s, fpPersistent);
        page->SetLinkCaption(u"&Nastavení připojení"_s);
        return page;
    });
    auto* link = Control<QLabel>("LinkLabel");
    EXPECT_EQ(link->text(), u"Nastavení připojení"_s) << "the accelerator's mark is not shown";
    EXPECT_EQ(link->focusPolicy(), Qt::StrongFocus);
    Presented()->Edit()->setFocus();
    QStringList chain;
    // Eight Tabs go once round the five-control chain and three steps further; Back is left out
    // because it is off on the first page.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(chain, QStringList({u"Button"_s, u"NextButton"_s, u"CancelButton"_s, u"LinkLabel"_s, u"Edit"_s,
                                  u"Button"_s, u"NextButton"_s, u"CancelButton"_s}));
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    // Sent to the edit box, not the link, to show the accelerator works from elsewhere in the
    // window.
    QTest::keyClick(Presented()->Edit(), Qt::Key_N, Qt::AltModifier);
    QTest::mouseClick(link, Qt::LeftButton);
    // Return, Space, Alt+N and the click each count once.
    EXPECT_EQ(gEvents.count(u"A.Link"_s), 4);
    EXPECT_EQ(gEvents.count(u"A.Next"_s), 0) << "Enter on the link is the link's";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Nastavení připojení"_s);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // A screen reader's press action counts as a fifth activation.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(gEvents.count(u"A.Link"_s), 5);
}
