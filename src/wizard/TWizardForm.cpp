#include "TWizardForm.h"

#include "Coop.h"
#include "DialogTexts.h"
#include "DialogsEnvironment.h"
#include "KapiEndpoints.h"
#include "PureAssert.h"
#include "TLinkLabel.h"
#include "TTandrel.h"
#include "TWorkerWatch.h"
#include "Wizard.h"
#include "WizardColours.h"
#include "WizardControls.h"
#include "WizardPictures.h"
#include "WizardTexts.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

QFrame* Bevel(QWidget* parent, QAnyStringView name, const QRect& geometry) {
    auto* bevel = Place(new QFrame(parent), name, geometry);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

} // namespace

TWizardForm::TWizardForm(TCoordinatorFactory coordinatorFactory, QWidget* parent)
    // Only the hints named here: the window has a fixed size, so no maximise button.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , fCoordinatorFactory(std::move(coordinatorFactory))
    , fTopPanel(Place(new QWidget(this), u"TopPanel", {0, 0, ClientWidth, 65}))
    , fMainTitle(Place(new QLabel(fTopPanel), u"MainTitle", {21, 14, 0, 0}))
    , fSubTitle(Place(new QLabel(fTopPanel), u"SubTitle", {22, 32, 0, 0}))
    , fLogo(Place(new QLabel(fTopPanel), u"Logo", {496, 14, 56, 35}))
    , fBottomPanel(Place(new QWidget(this), u"BottomPanel", {0, ClientHeight - 38, ClientWidth, 38}))
    , fLinkLabel(Place(new TLinkLabel(fBottomPanel), u"LinkLabel", {12, 12, 0, 0}))
    , fLinkShortcut(new QShortcut(this))
    , fBackButton(Place(new QPushButton(CaptionBack, fBottomPanel), u"BackButton", {306, 7, 75, 25}))
    , fNextButton(Place(new QPushButton(CaptionNextDefault, fBottomPanel), u"NextButton", {386, 7, 75, 25}))
    , fCancelButton(Place(new QPushButton(CaptionCancel, fBottomPanel), u"CancelButton", {488, 7, 75, 25}))
    , fFramesPanel(Place(new QWidget(this), u"FramesPanel", {0, 65, ClientWidth, 360}))
    , fGrace(new QTimer(this)) {
    PURE_ASSERT(fCoordinatorFactory);
    setObjectName(u"WizardForm"_s);
    setWindowTitle(WizardCaption);
    setFont(StandardDialogFont());
    setPalette(WizardPalette());
    setFixedSize(ClientWidth, ClientHeight);
    // The window the message dialogs belong to, unless the program has named one.
    if (!ApplicationMainWindow())
        SetApplicationMainWindow(this);
    setAttribute(Qt::WA_QuitOnClose);

    QFont titleFont = font();
    titleFont.setBold(true);
    fMainTitle->setFont(titleFont);
    for (QLabel* label : {fMainTitle, fSubTitle})
        label->setTextFormat(Qt::PlainText);
    fLogo->setPixmap(MakerLogo(devicePixelRatioF()));
    fLogo->setAccessibleName(LogoHint);
    fLogo->setCursor(Qt::PointingHandCursor);
    fLogo->setToolTip(LogoHint);
    fLogo->installEventFilter(this);
    Bevel(fTopPanel, u"TopBevel", {0, 63, ClientWidth, 2});

    Bevel(fBottomPanel, u"BottomBevel", {0, 0, ClientWidth, 2});
    QFont linkFont = font();
    linkFont.setUnderline(true);
    fLinkLabel->setFont(linkFont);
    QPalette linkPalette = fLinkLabel->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xC6));
    fLinkLabel->setPalette(linkPalette);
    connect(fLinkLabel, &TLinkLabel::Activated, this, &TWizardForm::LinkLabelClick);
    // The link's accelerator (the letter after "&" in its caption) works wherever the focus is.
    fLinkShortcut->setContext(Qt::WindowShortcut);
    connect(fLinkShortcut, &QShortcut::activated, this, [this] {
        if (fLinkLabel->isVisible())
            fLinkLabel->Press();
    });
    fNextButton->setDefault(true);
    for (QPushButton* button : {fBackButton, fNextButton, fCancelButton})
        button->setAutoDefault(false);
    connect(fBackButton, &QPushButton::clicked, this, &TWizardForm::BackButtonClick);
    connect(fNextButton, &QPushButton::clicked, this, &TWizardForm::NextButtonClick);
    connect(fCancelButton, &QPushButton::clicked, this, &TWizardForm::CancelButtonClick);

    fGrace->setSingleShot(true);
    fGrace->setTimerType(Qt::PreciseTimer); // a coarse timer may end the grace early
    fGrace->setInterval(int(TWorkerWatch::GraceMs));
    connect(fGrace, &QTimer::timeout, this, [this] {
        fGraceOver = true;
        close();
    });

    // The window sees the keys of its controls before they do.
    qApp->installEventFilter(this);
    UpdateFrameControls();
}

TWizardForm::~TWizardForm() {
    qApp->removeEventFilter(this);
    // The pages go before the coordinator whose callbacks they hold.
    const QList<TWizardFrame*> frames = Frames();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        delete *frame;
    fCoordinator = nullptr;
}

QList<TWizardFrame*> TWizardForm::Frames() const {
    return fFramesPanel->findChildren<TWizardFrame*>(Qt::FindDirectChildrenOnly);
}

TWizardFrame* TWizardForm::PresentedFrame() const {
    const QList<TWizardFrame*> frames = Frames();
    return frames.isEmpty() ? nullptr : frames.last();
}

void TWizardForm::UpdateFrameControls() {
    const QList<TWizardFrame*> frames = Frames();
    TWizardFrame* presented = frames.isEmpty() ? nullptr : frames.last();
    if (!presented) {
        fMainTitle->clear();
        fSubTitle->clear();
        fLinkLabel->clear();
        fLinkShortcut->setKey({});
        fBackButton->setEnabled(false);
        fNextButton->setEnabled(false);
    } else {
        fMainTitle->setText(presented->MainTitle());
        fSubTitle->setText(presented->SubTitle());
        QString link = presented->LinkCaption();
        fLinkShortcut->setKey(QKeySequence::mnemonic(link));
        fLinkLabel->setText(link.remove(u'&'));
        // A transient page whose removal is still pending counts: Back from the page above it
        // must stay possible.
        fBackButton->setEnabled(frames.size() > 1);
        const bool persistent = presented->Persistence() == fpPersistent;
        fNextButton->setEnabled(persistent && presented->ButtonNextEnabled());
        if (persistent)
            fNextButton->setText(presented->ButtonNextCaption());
    }
    // The titles fit between their start and the logo; the link label is as wide as its text.
    fMainTitle->resize(fLogo->x() - 8 - fMainTitle->x(), fMainTitle->sizeHint().height());
    fSubTitle->resize(fLogo->x() - 8 - fSubTitle->x(), fSubTitle->sizeHint().height());
    // The link never runs under the buttons.
    fLinkLabel->resize(std::min(fLinkLabel->sizeHint().width(), fBackButton->x() - 8 - fLinkLabel->x()),
                       fLinkLabel->sizeHint().height());
    fLinkLabel->setVisible(!fLinkLabel->text().isEmpty());
    // The work asked about has ended or gone: so has the question.
    if (fStopQuestionFrame && fStopQuestionFrame != presented)
        EndStopQuestion();
}

void TWizardForm::PresentFrame(TWizardFrame* frame) {
    frame->setEnabled(true);
    frame->show();
    QWidget* first = frame->FirstControl();
    if (first && first->isEnabled() && first->isVisibleTo(frame))
        first->setFocus(Qt::OtherFocusReason);
    else
        frame->setFocus(Qt::OtherFocusReason);
}

void TWizardForm::NavigateTo(TWizardFrame* newFrame) {
    PURE_ASSERT(newFrame != nullptr);
    const QPointer<TWizardFrame> previous = PresentedFrame();
    if (fRunningMode == rmDebug)
        newFrame->ActivateDebugMode();
    newFrame->setParent(fFramesPanel);
    newFrame->setGeometry(fFramesPanel->rect());
    PURE_ASSERT(PresentedFrame() == newFrame);
    if (previous) {
        // Covered pages are out of reach of the mouse, the keyboard and the eye.
        previous->setEnabled(false);
        previous->hide();
    }
    PresentFrame(newFrame);
    UpdateFrameControls();
    newFrame->SetOnUpdateFrameControls([this] { UpdateFrameControls(); });
    newFrame->Presented();
    if (previous && previous->Persistence() == fpTransient) {
        // The navigation usually runs inside a callback that the previous page delivered: the
        // page goes once that callback has returned.
        EnqueueClosure(u"RemovePreviousFrame"_s, [window = QPointer<TWizardForm>(this), previous] {
            delete previous.data();
            if (window)
                window->UpdateFrameControls();
        });
    }
}

TWizardFrame* TWizardForm::NavigateToPreviousFrame() {
    TWizardFrame* presented = PresentedFrame();
    PURE_ASSERT(presented != nullptr);
    presented->Canceled();
    delete presented;
    UpdateFrameControls();
    TWizardFrame* now = PresentedFrame();
    if (now)
        PresentFrame(now);
    return now;
}

TWizardFrame* TWizardForm::NavigateToPrevious(TWizardFrameClass frameClass) {
    for (TWizardFrame* presented = PresentedFrame(); presented && !presented->IsKindOf(frameClass);
         presented = PresentedFrame())
        NavigateToPreviousFrame();
    return PresentedFrame();
}

void TWizardForm::RemoveFrame(TWizardFrameClass frameClass) {
    const QList<TWizardFrame*> frames = Frames();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (!(*frame)->IsKindOf(frameClass))
            continue;
        (*frame)->Canceled();
        delete *frame;
    }
    UpdateFrameControls();
    if (TWizardFrame* presented = PresentedFrame())
        PresentFrame(presented);
}

void TWizardForm::ActivateDebugMode() {
    if (fRunningMode == rmDebug)
        return;
    fRunningMode = rmDebug;
    setWindowTitle(windowTitle() + WizardDebugCaptionSuffix);
    for (TWizardFrame* frame : Frames())
        frame->ActivateDebugMode();
}

void TWizardForm::Finish() {
    EndStopQuestion();
    fGraceOver = true;
    close();
}

void TWizardForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The logo for the screen the window is shown on.
    fLogo->setPixmap(MakerLogo(devicePixelRatioF()));
    if (fShownBefore)
        return;
    fShownBefore = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    fCoordinator = fCoordinatorFactory(*this);
    PURE_ASSERT(fCoordinator);
    fCoordinator->Start();
}

void TWizardForm::closeEvent(QCloseEvent* event) {
    if (!fGraceOver) {
        if (fGrace->isActive()) {
            event->ignore();
            return;
        }
        // The close box and Alt+F4 come from the desktop (spontaneous) and ask first; the
        // program's own closing (Storno has asked already, Ctrl+C and SIGTERM never ask) does not.
        if (event->spontaneous() && !ConfirmStopWork()) {
            event->ignore();
            return;
        }
        TWizardFrame* presented = PresentedFrame();
        if (presented && presented->Persistence() == fpTransient) {
            // Background work is cancelled and gets a moment to wind down, out of the user's sight.
            fClosedDuringWork = true;
            presented->Canceled();
            hide();
            fGrace->start();
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
    event->accept();
    Q_EMIT Closed();
}

bool TWizardForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        fKeyHandled = nullptr;
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* receiver = static_cast<QWidget*>(watched);
        if (receiver->window() == this)
            return KeyPressed(receiver, static_cast<const QKeyEvent&>(*event));
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == fLogo) {
            LogoClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TWizardForm::KeyPressed(QWidget* receiver, const QKeyEvent& key) {
    // A key that its control leaves goes on to the control's parents as the same event: it
    // counts once, where it arrived first. The next press of a key comes after its release.
    if (&key == fKeyHandled && key.key() == fKeyHandledCode)
        return false;
    fKeyHandled = &key;
    fKeyHandledCode = key.key();
    switch (key.key()) {
    case Qt::Key_D:
    case Qt::Key_L:
        // Seen before the controls and left to them as well.
        if (key.modifiers().testFlag(Qt::ControlModifier) && !key.isAutoRepeat() && fCoordinator) {
            if (key.key() == Qt::Key_D)
                fCoordinator->UserRequiresDebugMode();
            else
                fCoordinator->UserRequiresDisplayLog();
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The focused link and a focused button answer Enter themselves, as on the system's
        // dialogs; elsewhere Next does.
        if (receiver == fLinkLabel)
            return false;
        auto* button = qobject_cast<QPushButton*>(receiver);
        if (button && button->isEnabled()) {
            button->click();
            return true;
        }
        if ((key.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::KeyboardModifiers())
            return false;
        if (fNextButton->isEnabled())
            fNextButton->click();
        return true;
    }
    case Qt::Key_Escape:
        if (key.modifiers() != Qt::KeyboardModifiers())
            return false;
        fCancelButton->click();
        return true;
    default:
        return false;
    }
}

namespace {

// Whether Tab stops at the control. Of a group of radio buttons only the chosen one is a stop, as
// on every desktop: the arrow keys choose within the group.
bool IsTabStop(const QWidget& widget) {
    if (!widget.isVisible() || !widget.isEnabled() || !(widget.focusPolicy() & Qt::TabFocus) ||
        widget.focusProxy())
        return false;
    const auto* radio = qobject_cast<const QRadioButton*>(&widget);
    if (!radio || radio->isChecked() || !radio->autoExclusive())
        return true;
    const QList<QRadioButton*> group =
        radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    return std::none_of(group.begin(), group.end(), [](const QRadioButton* other) {
        return other->autoExclusive() && other->isChecked() && other->isVisible();
    });
}

} // namespace

bool TWizardForm::focusNextPrevChild(bool next) {
    // Tab goes through the presented page's controls, then the buttons, then the link, and round.
    QList<QWidget*> stops;
    if (TWizardFrame* presented = PresentedFrame()) {
        for (QWidget* control : presented->findChildren<QWidget*>())
            if (IsTabStop(*control))
                stops.append(control);
    }
    for (QWidget* control : {static_cast<QWidget*>(fBackButton), static_cast<QWidget*>(fNextButton),
                             static_cast<QWidget*>(fCancelButton), static_cast<QWidget*>(fLinkLabel)})
        if (IsTabStop(*control))
            stops.append(control);
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = stops.size();
    const qsizetype current = stops.indexOf(QApplication::focusWidget());
    const qsizetype target =
        current < 0 ? (next ? 0 : count - 1) : (current + (next ? 1 : count - 1)) % count;
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TWizardForm::LogoClick() {
    OpenUrlThroughShell(QUrl(WebSiteAddress(false, TheTandrel().DefaultKelvo())));
}

void TWizardForm::LinkLabelClick() {
    if (TWizardFrame* presented = PresentedFrame())
        presented->LinkClick();
}

void TWizardForm::BackButtonClick() {
    if (PresentedFrame())
        NavigateToPreviousFrame();
}

void TWizardForm::NextButtonClick() {
    if (TWizardFrame* presented = PresentedFrame())
        presented->ButtonNextClick();
}

void TWizardForm::CancelButtonClick() {
    if (ConfirmStopWork())
        close();
}

bool TWizardForm::ConfirmStopWork() {
    TWizardFrame* presented = PresentedFrame();
    if (!presented || presented->StopQuestion().isEmpty() || fStopQuestionFrame)
        return !fStopQuestionFrame;
    fStopQuestionFrame = presented;
    const TModalResult answer = AskTitledQuestion(presented->StopQuestion(), mbNo);
    const bool stop = answer == mrYes && fStopQuestionFrame && PresentedFrame() == fStopQuestionFrame;
    fStopQuestionFrame = nullptr;
    return stop;
}

void TWizardForm::EndStopQuestion() {
    if (!fStopQuestionFrame)
        return;
    fStopQuestionFrame = nullptr;
    TMessageDialog& dialog = SharedMessageDialog();
    if (dialog.isVisible())
        dialog.done(mrNo);
}
