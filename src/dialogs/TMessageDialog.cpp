/*
 * A dialog object keeps only settings and remembered answers between showings. ShowModal first
 * returns a remembered answer if there is one. Otherwise it calls LayOut, whose Build helpers
 * create each control on their first call and afterwards only move or resize it. In those helpers,
 * a negative coordinate keeps the current one and -2 asks for the size of the content. After exec,
 * a ticked check box may store the answer, and a scope guard destroys the controls and resets the
 * settings. Links starting with "closedlg:" close the dialog, while Esc and Alt+F4 obey the
 * closable rule.
 */
#include "TMessageDialog.h"

#include "DialogTexts.h"
#include "DialogsEnvironment.h"
#include "Pure.h"
#include "PureAssert.h"
#include "THtmlLabel.h"

#include <array>
#include <bit>
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order in which the buttons stand in their row; Help and Close are never shown.
constexpr std::array<TMsgDlgBtn, 10> ButtonOrder = {mbOK,    mbYes,    mbYesToAll, mbNo,  mbNoToAll,
                                                    mbRetry, mbIgnore, mbAbort,    mbAll, mbCancel};

constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 10;
constexpr int DetailsTitleGap = 2;

// The names are indexed by the enumerator's value, so this list must keep the order of TMsgDlgBtn.
QString ButtonObjectName(TMsgDlgBtn button) {
    static const std::array<QString, MsgDlgBtnCount> names = {
        u"YesButton"_s,     u"NoButton"_s,       u"OKButton"_s,     u"CancelButton"_s,
        u"AbortButton"_s,   u"RetryButton"_s,    u"IgnoreButton"_s, u"AllButton"_s,
        u"NoToAllButton"_s, u"YesToAllButton"_s, u"HelpButton"_s,   u"CloseButton"_s};
    return names[button];
}

// Confirmation falls back to the question icon. Custom never gets this far in practice, because
// BuildImage shows no icon for it.
QStyle::StandardPixmap DialogTypeIcon(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
    case mtCustom:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// The result a "closedlg:" link asks for: a result name with "mr" or a decimal number, 0 for
// anything else.
TModalResult ClosingLinkResult(const QString& rest) {
    const QString name = rest.trimmed();
    // Each result from mrOK to mrYesToAll is tried by its name behind "mr", ignoring case, so
    // "MRYES" works like "mrYes". A name match wins before the text is read as a number.
    for (TModalResult result = mrOK; result <= mrYesToAll; ++result) {
        if (name.compare(u"mr"_s + ModalResultName(result), Qt::CaseInsensitive) == 0)
            return result;
    }
    bool ok = false;
    // " 7" trims to "7" and gives 7, while "abc" fails and gives mrNone, which AnchorClicked then
    // ignores.
    const int number = name.toInt(&ok, 10);
    return ok ? number : mrNone;
}

} // namespace

int TMsgDlgButtons::Count() const noexcept {
    // There is one bit per kind, so a kind listed twice in the initializer counts once.
    return std::popcount(fBits);
}

const QString& ButtonCaption(TMsgDlgBtn button) {
    // The captions are pointers to the shared caption strings, in enumerator order, so the
    // returned reference outlives the call.
    static const std::array<const QString*, MsgDlgBtnCount> captions = {
        &CaptionYes,    &CaptionNo,  &CaptionOK,      &CaptionCancel,   &CaptionAbort, &CaptionRetry,
        &CaptionIgnore, &CaptionAll, &CaptionNoToAll, &CaptionYesToAll, &CaptionHelp,  &CaptionClose};
    return *captions[button];
}

TModalResult ButtonResult(TMsgDlgBtn button) {
    // Help and Close map to mrNone, and ButtonOrder leaves them out of the row.
    static constexpr std::array<TModalResult, MsgDlgBtnCount> results = {
        mrYes,    mrNo,  mrOK,      mrCancel,   mrAbort, mrRetry,
        mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone,  mrNone};
    return results[button];
}

QString DialogTypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return TitleWarning;
    case mtError:
        return TitleError;
    case mtInformation:
        return TitleInformation;
    case mtConfirmation:
        return TitleConfirmation;
    case mtCustom:
        break;
    }
    return {};
}

TMessageDialog::TMessageDialog(QWidget* parent)
    : QDialog(parent) {
    setSizeGripEnabled(false);
    // The constructor runs Reset, so a new dialog starts in the same state as one that has just
    // been shown.
    Reset();
}

TMessageDialog::~TMessageDialog() {
    // QPointer members of controls already destroyed read as null, and deleting null does nothing,
    // so this is harmless after the cleanup that ends ShowModal.
    DestroyControls();
}

// fDetailsPlaceHeight and fDefaultResults are left alone, so the last layout's details height
// stays readable and remembered answers survive.
void TMessageDialog::Reset() {
    setFont(StandardDialogFont());
    fDefaultWidthEnabled = true;
    fDefaultHeightEnabled = true;
    fFixedWidth = 0;
    fFixedHeight = 0;
    for (QString* text : {&fMessageText, &fDefaultText, &fDetailsText, &fDetailsTitleText, &fMessageHtml,
                          &fDefaultHtml, &fDetailsHtml, &fDetailsTitleHtml})
        text->clear();
    fDialogType = mtInformation;
    fButtons = {mbOK};
    fDefaultButton.reset();
    fDefaultName.clear();
    fDefaultResult = mrNone;
}

void TMessageDialog::SetMessageText(const QString& text) {
    // Setting plain text also overwrites the HTML, so whichever setter ran last decides what is
    // shown. The HTML setters leave the plain field as it was.
    fMessageText = text;
    fMessageHtml = TextToHtml(text);
}

void TMessageDialog::SetDefaultText(const QString& text) {
    fDefaultText = text;
    fDefaultHtml = TextToHtml(text);
}

void TMessageDialog::SetDetailsText(const QString& text) {
    fDetailsText = text;
    fDetailsHtml = TextToHtml(text);
}

void TMessageDialog::SetDetailsTitleText(const QString& text) {
    fDetailsTitleText = text;
    fDetailsTitleHtml = TextToHtml(text);
}

void TMessageDialog::SetWidth(int width) noexcept {
    // Width 0 switches back to automatic. Any other value becomes the fixed width used by LayOut.
    fDefaultWidthEnabled = width == 0;
    fFixedWidth = width;
}

void TMessageDialog::SetHeight(int height) noexcept {
    fDefaultHeightEnabled = height == 0;
    fFixedHeight = height;
}

bool TMessageDialog::Closable() const noexcept {
    // {OK} and {} are closable, and so are {OK, Help} and {Yes, No, Cancel}. {Yes, No} is not, and
    // neither is {Yes, No, Help}, since that makes three buttons without Cancel.
    const int count = fButtons.Count();
    return count < 2 || fButtons.Contains(mbCancel) || (count == 2 && fButtons.Contains(mbHelp));
}

TModalResult TMessageDialog::Execute(const QString& htmlMessage, TMsgDlgType type, TMsgDlgButtons buttons,
                                     int width) {
    // With empty default HTML and name, BuildDefaultCheckBox makes no check box and nothing is
    // remembered.
    return ExecuteDefault(htmlMessage, type, buttons, {}, {}, mrNone, width);
}

TModalResult TMessageDialog::ExecuteDefault(const QString& htmlMessage, TMsgDlgType type,
                                            TMsgDlgButtons buttons, const QString& defaultHtml,
                                            const QString& defaultName, TModalResult defaultResult,
                                            int width) {
    // Reset comes first, so settings made through setters before this call are dropped. Only the
    // arguments count, and the default button is always the first one in the row.
    Reset();
    fMessageHtml = htmlMessage;
    fDialogType = type;
    fButtons = buttons;
    fDefaultHtml = defaultHtml;
    fDefaultName = defaultName;
    fDefaultResult = defaultResult;
    SetWidth(width);
    return ShowModal();
}

TModalResult TMessageDialog::ShowModal() {
    // The early return happens before the cleanup guard exists, so it resets the settings itself.
    if (!fDefaultName.isEmpty()) {
        if (const TModalResult remembered = fDefaultResults.Result(fDefaultName); remembered != mrNone) {
            Reset();
            return remembered;
        }
    }

    // A fixed frame with the system menu only; the close box only where closing is allowed.
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (Closable())
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(DialogTypeCaption(fDialogType));

    // The guard's destructor runs on every way out of ShowModal from here on, exceptions included.
    // This destroys the controls and resets the settings after each showing.
    struct TCleanup {
        TMessageDialog& dialog;
        ~TCleanup() {
            dialog.DestroyControls();
            dialog.Reset();
        }
    } cleanup{*this};

    LayOut();
    ExposeToScreenReaders();
    CentreOverMainWindow();
    // With no buttons there is nothing to focus, and DefaultButtonControl must not be called on an
    // empty row.
    if (!fButtonControls.empty())
        DefaultButtonControl()->setFocus();
    // The result is whatever reached done: a button's result, a closedlg link's result, or
    // mrCancel from reject.
    const TModalResult result = exec();

    if (fDefaultCheckBox) {
        if (fDefaultName.isEmpty())
            PureAssertionFailed("Dialog name for default result missing.", __FILE__, __LINE__);
        // If DefaultResult is mrYes and the user ticks the box but presses No, nothing is stored.
        // With DefaultResult 0, any answer is stored.
        if (fDefaultCheckBox->isChecked() && (fDefaultResult == mrNone || fDefaultResult == result))
            fDefaultResults.SetResult(fDefaultName, result);
    }
    return result;
}

TMessageDialog::TPart TMessageDialog::BuildImage(int left, int top) {
    // The custom type has no icon, and the part it returns does not exist, so LayOut gives it no
    // icon column.
    if (fDialogType == mtCustom)
        return {};
    if (!fImage) {
        fImage = new QLabel(this);
        fImage->setObjectName(u"Image"_s);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        fImage->setPixmap(
            style()->standardIcon(DialogTypeIcon(fDialogType), nullptr, this).pixmap(size, size));
        fImage->resize(size, size);
    }
    // Any negative coordinate keeps the current one, which lets LayOut place the icon in a later
    // pass.
    fImage->move(left < 0 ? fImage->x() : left, top < 0 ? fImage->y() : top);
    return {fImage->geometry(), true};
}

// A width and height of -2 together give the natural size. Otherwise a width of 0 or more is
// fixed, a height of -2 follows the wrapped text, and -1 keeps the current value.
TMessageDialog::TPart TMessageDialog::BuildMessage(int left, int top, int width, int height) {
    if (!fMessageLabel) {
        fMessageLabel = new THtmlLabel(this);
        fMessageLabel->setObjectName(u"MessageLabel"_s);
        fMessageLabel->setFont(font());
        fMessageLabel->SetHtml(fMessageHtml);
        connect(fMessageLabel, &THtmlLabel::AnchorClicked, this, &TMessageDialog::AnchorClicked);
    }
    THtmlLabel& label = *fMessageLabel;
    if (width == -2 && height == -2) {
        label.SetAutoSize(THtmlAutoSize::asBoth);
    } else {
        // Auto size is switched off first so the resize is not fitted back to the text. asHeight
        // is applied only once the new width is in place.
        label.SetAutoSize(THtmlAutoSize::asNone);
        if (width >= 0)
            label.resize(width, label.height());
        if (height == -2)
            label.SetAutoSize(THtmlAutoSize::asHeight);
        else if (height >= 0)
            label.resize(label.width(), height);
    }
    label.move(left < 0 ? label.x() : left, top < 0 ? label.y() : top);
    return {label.geometry(), true};
}

TMessageDialog::TPart TMessageDialog::BuildDefaultCheckBox(int left, int top, int width) {
    // Without default HTML there is no check box, and the part does not exist.
    if (fDefaultHtml.isEmpty())
        return {};
    if (!fDefaultCheckBox) {
        fDefaultCheckBox = new QCheckBox(this);
        fDefaultCheckBox->setObjectName(u"DefaultCheckBox"_s);
        // The box is only as large as its indicator. Its text is a separate HTML label whose
        // Clicked signal toggles the box.
        fDefaultCheckBox->resize(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, fDefaultCheckBox),
                                 style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, fDefaultCheckBox));
        fDefaultLabel = new THtmlLabel(this);
        fDefaultLabel->setObjectName(u"DefaultLabel"_s);
        fDefaultLabel->setFont(font());
        fDefaultLabel->SetHtml(fDefaultHtml);
        connect(fDefaultLabel, &THtmlLabel::Clicked, fDefaultCheckBox, &QCheckBox::toggle);
    }
    QCheckBox& box = *fDefaultCheckBox;
    THtmlLabel& label = *fDefaultLabel;
    box.move(left < 0 ? box.x() : left, top < 0 ? box.y() : top);
    // The label starts 5 pixels right of the indicator, and this gap is taken out of the width
    // below.
    const int labelLeft = box.x() + box.width() + 5;
    if (width == -2) {
        label.SetAutoSize(THtmlAutoSize::asBoth);
    } else {
        label.SetAutoSize(THtmlAutoSize::asNone);
        // The width covers the box, the gap and the label, with at least 1 pixel for the label. A
        // width of 390 with a 16-pixel indicator leaves 369.
        if (width >= 0)
            label.resize(std::max(1, width - box.width() - 5), label.height());
        // Every width other than -2, including -1, ends in asHeight, so the label's height follows
        // its wrapped text.
        label.SetAutoSize(THtmlAutoSize::asHeight);
    }
    label.move(labelLeft, box.y());
    return {QRect(box.x(), box.y(), label.x() + label.width() - box.x(), label.height()), true};
}

TMessageDialog::TPart TMessageDialog::BuildButtons(int left, int top) {
    // The buttons are made once, in ButtonOrder, and kinds not in the set are skipped. The
    // caption's '&' is dropped before measuring, since it marks the mnemonic and is not drawn.
    if (fButtonControls.empty()) {
        for (const TMsgDlgBtn kind : ButtonOrder) {
            if (!fButtons.Contains(kind))
                continue;
            auto* button = new QPushButton(ButtonCaption(kind), this);
            button->setObjectName(ButtonObjectName(kind));
            QString text = ButtonCaption(kind);
            text.remove(u'&');
            button->resize(ButtonWidthForText(fontMetrics().horizontalAdvance(text)), ButtonHeight);
            const TModalResult result = ButtonResult(kind);
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            if (kind == mbCancel)
                fCancelButton = button;
            fButtonControls.emplace_back(button);
        }
        // A lone button also takes Esc, so a single OK closes with mrOK.
        if (fButtonControls.size() == 1)
            fCancelButton = fButtonControls.front();
        if (!fButtonControls.empty())
            DefaultButtonControl()->setDefault(true);
    }
    if (fButtonControls.empty())
        return {};
    // Starting at minus one gap makes n buttons count n-1 gaps. Widths 75, 75 and 90 give 260.
    int rowWidth = -ButtonGap;
    for (const auto& button : fButtonControls)
        rowWidth += button->width() + ButtonGap;
    // The first button's position is the row's origin, so a negative argument keeps the row where
    // the last call put it.
    const QPoint origin = fButtonControls.front()->pos();
    int x = left < 0 ? origin.x() : left;
    const int y = top < 0 ? origin.y() : top;
    for (const auto& button : fButtonControls) {
        button->move(x, y);
        x += button->width() + ButtonGap;
    }
    return {QRect(left < 0 ? origin.x() : left, y, rowWidth, ButtonHeight), true};
}

QPushButton* TMessageDialog::DefaultButtonControl() const {
    // The default button is found by object name among the buttons made. Without a default button,
    // or with one that is not in the set, the first button is used.
    if (fDefaultButton && fButtons.Contains(*fDefaultButton)) {
        const QString name = ButtonObjectName(*fDefaultButton);
        for (const auto& button : fButtonControls)
            if (button->objectName() == name)
                return button;
    }
    return fButtonControls.front();
}

QString TMessageDialog::DetailsPage() const {
    // The page uses the dialog's font family and pixel size, so the details view matches the
    // labels around it.
    const QString family = font().family();
    const int size = QFontInfo(font()).pixelSize();
    return u"<html><head><meta http-equiv=\"Content-Language\" content=\"cs\">"
           u"<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"></head><style>"_s +
           FormatWithObjects(u"body {font-family: %s; font-size: %dpx; margin: 5px 7px 5px 7px;}", family,
                             size) +
           FormatWithObjects(u"table {font-family: %s; font-size: %dpx; border-collapse: collapse}", family,
                             size) +
           u"td {vertical-align: top}ul {list-style-type: square;} ul li {margin-left: -22px;} </style><body>"_s +
           fDetailsHtml + u"</body></html>"_s;
}

TMessageDialog::TPart TMessageDialog::BuildDetails(int left, int top, int width, int height) {
    if (fDetailsHtml.isEmpty())
        return {};
    // The view is made once per showing, and the title label only when title HTML exists. Links
    // are not followed by the view.
    if (!fDetailsWebBrowser) {
        if (!fDetailsTitleHtml.isEmpty()) {
            fDetailsLabel = new THtmlLabel(this);
            fDetailsLabel->setObjectName(u"DetailsLabel"_s);
            fDetailsLabel->setFont(font());
            fDetailsLabel->SetHtml(fDetailsTitleHtml);
        }
        fDetailsWebBrowser = new QTextBrowser(this);
        fDetailsWebBrowser->setObjectName(u"DetailsWebBrowser"_s);
        fDetailsWebBrowser->setOpenLinks(false);
        fDetailsWebBrowser->setHtml(DetailsPage());
        fDetailsWebBrowser->setContextMenuPolicy(Qt::CustomContextMenu);

        fDetailsPopupMenu = new QMenu(this);
        fDetailsPopupMenu->setObjectName(u"DetailsPopupMenu"_s);
        QTextBrowser* browser = fDetailsWebBrowser;
        QAction* selectAll = fDetailsPopupMenu->addAction(MenuSelectAll);
        selectAll->setObjectName(u"SelectAllAction"_s);
        connect(selectAll, &QAction::triggered, browser, &QTextBrowser::selectAll);
        QAction* copy = fDetailsPopupMenu->addAction(MenuCopy);
        copy->setObjectName(u"CopyAction"_s);
        connect(copy, &QAction::triggered, browser, &QTextBrowser::copy);
        // customContextMenuRequested gives viewport coordinates here, which are mapped to the
        // screen for the popup. The menu is the connection's context, so the connection ends when
        // the menu is destroyed.
        connect(browser, &QWidget::customContextMenuRequested, fDetailsPopupMenu.data(),
                [menu = fDetailsPopupMenu.data(), browser](const QPoint& position) {
                    menu->popup(browser->viewport()->mapToGlobal(position));
                });
    }
    // The place starts as the current area and is extended up to the title, so the title and the
    // view move as one.
    QRect place = fDetailsWebBrowser->geometry();
    if (fDetailsLabel) {
        place.setTop(fDetailsLabel->y());
    }
    if (left >= 0)
        place.moveLeft(left);
    if (top >= 0)
        place.moveTop(top);
    if (width >= 0)
        place.setWidth(width);
    if (height >= 0)
        place.setHeight(height);
    int viewTop = place.top();
    if (fDetailsLabel) {
        fDetailsLabel->setGeometry(place.left(), place.top(), place.width(), fDetailsLabel->height());
        fDetailsLabel->SetAutoSize(THtmlAutoSize::asHeight);
        // Below the title, not over its last 4 pixels: Qt's measured height ends with the
        // descenders, which the view would cover.
        viewTop = fDetailsLabel->geometry().bottom() + 1 + DetailsTitleGap;
    }
    // QRect::bottom is inclusive, so bottom() + 1 - viewTop is the height that ends exactly at the
    // place's bottom edge.
    fDetailsWebBrowser->setGeometry(place.left(), viewTop, place.width(), place.bottom() + 1 - viewTop);
    return {place, true};
}

// The main window's screen is used, or the primary screen if there is no main window. Without a
// screen the result is 0, which leaves LayOut's width cap at 700.
int TMessageDialog::WorkAreaWidth() const {
    const QWidget* main = ApplicationMainWindow();
    const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

void TMessageDialog::LayOut() {
    // The first pass only creates the controls and measures their natural sizes. The second pass
    // places them at the final width.
    const TPart image = BuildImage(-1, -1);
    const int imgW = image.exists ? image.rect.width() + 15 : 0;
    const bool hasDetails = !fDetailsHtml.isEmpty();

    int W = fFixedWidth;
    if (fDefaultWidthEnabled) {
        const TPart message = BuildMessage(-1, -1, -2, -2);
        BuildDefaultCheckBox(-1, -1, -2);
        // If the message is 500 pixels wide and the icon column is 47, W becomes 547 and then 577.
        // On a 1920-pixel work area the cap is 1344.
        W = message.rect.width() + imgW;
        if (const TPart row = BuildButtons(-1, -1); row.rect.width() > W)
            W = row.rect.width();
        W += 30;
        if (hasDetails)
            W = std::max(W, 420);
        W = std::min(W, std::max(700, static_cast<int>(std::lround(WorkAreaWidth() * 0.7))));
    }

    BuildImage(15, 13);
    // The message wraps within the width right of the icon column, less a 15-pixel margin on each
    // side, and its height follows the text.
    const TPart message = BuildMessage(imgW + 15, -1, W - imgW - 30, -2);
    // With details, the check box starts at the left margin and uses the full width. Without them
    // it is indented under the message.
    const TPart check = hasDetails ? BuildDefaultCheckBox(15, -1, W - 30)
                                   : BuildDefaultCheckBox(imgW + 25, -1, W - imgW - 40);
    const TPart row = BuildButtons(-1, -1);
    // The first call reports the row's width, and the second centres the row: (W - width) / 2.
    BuildButtons((W - row.rect.width()) / 2, -1);

    const int imgH = image.exists ? image.rect.height() : 0;
    const int msgH = message.rect.height();
    // d is the height of the top band. If the icon is 32 pixels and the message 16, then without a
    // check box or details d = 8 + 16 + 2 = 26. With either of them, d is the icon's 32.
    int d = msgH;
    if (imgH > msgH)
        d = check.exists || hasDetails ? imgH : (imgH - msgH) / 2 + msgH + 2;
    // The details get 133 pixels when the height is automatic, and a minimum of 61 under a fixed
    // height.
    const int e = hasDetails ? (fDefaultHeightEnabled ? 133 : 61) : 0;
    const int g = check.exists ? check.rect.height() + 8 : 0;
    const int l = row.exists ? ButtonHeight + 18 : 0;
    const int needed = e + d + g + l + 26;
    // A fixed height can only add space: it is never allowed to fall below what the parts need.
    const int H = fDefaultHeightEnabled ? needed : std::max(fFixedHeight, needed);

    // This centres the message against a taller icon. With heights 32 and 16, the top is 8 + 15 =
    // 23.
    BuildMessage(-1, imgH > msgH ? (imgH - msgH) / 2 + 15 : 15, -1, -1);
    if (hasDetails) {
        // Whatever is left goes to the details. With automatic height this is e - 13, that is 120
        // pixels, and a larger fixed height adds its surplus here.
        fDetailsPlaceHeight = H - d - g - l - 39;
        BuildDetails(15, d + 26, W - 30, fDetailsPlaceHeight);
    }
    if (check.exists)
        BuildDefaultCheckBox(-1, H - g - l - 5, -1);
    if (row.exists)
        BuildButtons(-1, H - l + 5);
    // The fixed size stops the user from resizing the dialog.
    setFixedSize(W, H);
}

void TMessageDialog::ExposeToScreenReaders() {
    // The dialog is named by its caption and described by its message; the details view by its
    // title. The icon says what kind of message it is.
    setAccessibleName(windowTitle());
    setAccessibleDescription(fMessageLabel ? fMessageLabel->FullPlainText() : QString());
    if (fImage)
        fImage->setAccessibleName(windowTitle());
    if (fDetailsWebBrowser)
        fDetailsWebBrowser->setAccessibleName(fDetailsLabel ? fDetailsLabel->FullPlainText() : QString());
}

void TMessageDialog::CentreOverMainWindow() {
    if (parentWidget()) {
        // A dialog transient for its window is placed over it when shown: by Qt where windows
        // have global positions, by the compositor where they have none (Wayland).
        setAttribute(Qt::WA_Moved, false);
        return;
    }
    // Without a parent, the dialog is centred on the main window's frame if it is visible, or else
    // on the primary screen's work area. With neither, it keeps its position.
    QRect over;
    if (const QWidget* main = ApplicationMainWindow(); main && main->isVisible())
        over = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isValid())
        move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
}

void TMessageDialog::DestroyControls() {
    // fCancelButton is one of the row's buttons, so it is not deleted on its own. Its QPointer
    // turns null when that button goes.
    delete fImage;
    delete fMessageLabel;
    delete fDefaultLabel;
    delete fDetailsLabel;
    delete fDefaultCheckBox;
    for (const auto& button : fButtonControls)
        delete button;
    fButtonControls.clear();
    delete fDetailsWebBrowser;
    delete fDetailsPopupMenu;
}

void TMessageDialog::AnchorClicked(const QString& target) {
    if (!StartsWithTextIgnoreCase(target, u"closedlg:"))
        return;
    // The 9 skipped characters are the prefix. "closedlg:mrRetry" closes with mrRetry, while
    // "closedlg:0" and other targets do nothing here.
    if (const TModalResult result = ClosingLinkResult(target.mid(9)); result != mrNone)
        done(result);
}

void TMessageDialog::reject() {
    // A dialog that is not closable simply stays open. A closable one gives mrCancel even when it
    // has no Cancel button.
    if (Closable())
        done(mrCancel);
}

void TMessageDialog::keyPressEvent(QKeyEvent* event) {
    // Esc is handled here rather than by QDialog, so it clicks the cancel button and yields that
    // button's result. The event is accepted even when there is no such button, so it goes no
    // further.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc is the cancel button's key; without one it does nothing.
        if (fCancelButton)
            fCancelButton->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        // close passes through QDialog to reject, which applies the closable rule again.
        if (Closable())
            close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
