/*
 * Offers two places to save into: a new folder on the desktop, whose name is fixed once at
 * construction, or a path the user types or picks in a folder dialog. The radio buttons, clicks on
 * the two description labels (caught by the event filter) and a click on the folder name all
 * switch the choice, and choice, text and focus changes each run UpdateControls. That method
 * enables the edit box and its button only for the custom option and shows the italic hint. On
 * Next, ButtonNextClick builds the full path and passes it to the done callback, or shows a
 * warning and stays on the page when the typed path is missing or malformed.
 */
#include "TWizardSelectFolderFrame.h"

#include "Pure.h"
#include "PureAssert.h"
#include "SavingFolders.h"
#include "THtmlLabel.h"
#include "TWizardFolderDialog.h"
#include "Wizard.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Looked up among the installed families; where it is missing, the label falls back to the default
// face in bold.
const QString SemiboldFamily = u"Segoe UI Semibold"_s;

QLabel* Label(QWidget* page, QAnyStringView name, const QString& caption, const QPoint& position) {
    auto* label = Place(new QLabel(caption, page), name, position);
    label->adjustSize();
    return label;
}

// The folder's name in the semibold face where it is installed, else in bold, dark blue.
THtmlLabel* FolderNameLabel(QWidget* page) {
    // The zero height is filled in by the height auto-size, and the ellipsis cuts a name too long
    // for the width.
    auto* label = Place(new THtmlLabel(page), u"DesktopFolderNameLabel", {88, 131, 425, 0});
    QFont font = label->font();
    if (QFontDatabase::families().contains(SemiboldFamily))
        font.setFamily(SemiboldFamily);
    else
        font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x40, 0x80));
    label->setPalette(palette);
    label->SetAutoSize(THtmlAutoSize::asHeight);
    label->SetEllipsis(true);
    return label;
}

// Computed once into a const member, so the label, the screen reader text and the path built on
// Next all use the same name.
QString DesktopFolderNameFor(const YKapiProduct& product) {
    PURE_ASSERT(product);
    return UniqueFolderName(DesktopFolderPath(), product->FolderName());
}

} // namespace

TWizardSelectFolderFrame::TWizardSelectFolderFrame(const YKapiProduct& product, TWizardSelectFolderDone done,
                                                   QWidget* parent)
    : TWizardFrame(SelectFolderTitle, SelectFolderSubTitle, fpPersistent, {}, SelectFolderNextCaption, parent)
    , fOnDone(std::move(done))
    , fDesktopFolderName(DesktopFolderNameFor(product))
    , fDesktopFolderRadioButton(
          BoldRadioButton(this, u"DesktopFolderRadioButton", SelectFolderDesktopCaption, {72, 96, 329, 17}))
    , fDesktopFolderDescriptionLabel(
          Label(this, u"DesktopFolderDescriptionLabel", SelectFolderDesktopDescription, {89, 114}))
    , fDesktopFolderNameLabel(FolderNameLabel(this))
    , fCustomFolderRadioButton(
          BoldRadioButton(this, u"CustomFolderRadioButton", SelectFolderCustomCaption, {72, 192, 321, 17}))
    , fCustomFolderDescriptionLabel(
          Label(this, u"CustomFolderDescriptionLabel", SelectFolderCustomDescription, {89, 210}))
    , fCustomFolderEdit(new QLineEdit(this))
    , fCustomFolderSelectButton(new QPushButton(SelectFolderSelectCaption, this)) {
    // Converted to HTML so the name appears as literal text, not as markup.
    fDesktopFolderNameLabel->SetHtml(TextToHtml(fDesktopFolderName));
    // A screen reader reads each option with its explanation (and the folder it makes).
    fDesktopFolderRadioButton->setAccessibleDescription(fDesktopFolderDescriptionLabel->text() + u' ' +
                                                        fDesktopFolderName);
    fCustomFolderRadioButton->setAccessibleDescription(fCustomFolderDescriptionLabel->text());

    Place(fCustomFolderEdit, u"CustomFolderEdit", {88, 230, 351, 23});
    // Disabled, the box takes the page's background, so that it does not look like a place to type.
    QPalette palette = fCustomFolderEdit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Window));
    fCustomFolderEdit->setPalette(palette);
    // Watched so that gaining or losing focus updates the hint.
    fCustomFolderEdit->installEventFilter(this);

    Place(fCustomFolderSelectButton, u"CustomFolderSelectButton", {440, 229, 56, 25});

    // Checked before the signals are connected, so UpdateControls is called by hand below.
    fDesktopFolderRadioButton->setChecked(true);
    for (QLabel* label : {fDesktopFolderDescriptionLabel, fCustomFolderDescriptionLabel})
        label->installEventFilter(this);

    // Only this button's toggle is connected: the two options are exclusive siblings, so any
    // change of choice toggles this one too.
    connect(fDesktopFolderRadioButton, &QRadioButton::toggled, this,
            &TWizardSelectFolderFrame::UpdateControls);
    connect(fDesktopFolderNameLabel, &THtmlLabel::Clicked, this,
            &TWizardSelectFolderFrame::SelectDesktopFolder);
    connect(fCustomFolderEdit, &QLineEdit::textChanged, this, &TWizardSelectFolderFrame::UpdateControls);
    connect(fCustomFolderSelectButton, &QPushButton::clicked, this,
            &TWizardSelectFolderFrame::CustomFolderSelectButtonClick);
    UpdateControls();
}

bool TWizardSelectFolderFrame::eventFilter(QObject* watched, QEvent* event) {
    // Qt has moved the focus when it sends these, so the box's state is already the new one.
    if (watched == fCustomFolderEdit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateControls();
    // A left release on a description label selects that label's option, so the explanation is
    // clickable like the button.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == fDesktopFolderDescriptionLabel)
            SelectDesktopFolder();
        else if (watched == fCustomFolderDescriptionLabel)
            SelectCustomFolder();
    }
    // The event is always passed on, never swallowed, so the labels and the box still get their
    // clicks and focus.
    return TWizardFrame::eventFilter(watched, event);
}

void TWizardSelectFolderFrame::UpdateControls() {
    const bool custom = fCustomFolderRadioButton->isChecked();
    fCustomFolderEdit->setEnabled(custom);
    // The hint in italics only where it can be seen and the box waits for a path.
    const bool cue = custom && !fCustomFolderEdit->hasFocus() && fCustomFolderEdit->text().isEmpty();
    fCustomFolderEdit->setPlaceholderText(cue ? SelectFolderCustomCue : QString());
    QFont font = fCustomFolderEdit->font();
    // Italic only while the hint shows; a typed path is drawn in the normal face.
    font.setItalic(cue);
    fCustomFolderEdit->setFont(font);
    fCustomFolderSelectButton->setEnabled(custom);
}

void TWizardSelectFolderFrame::SelectDesktopFolder() {
    fDesktopFolderRadioButton->setChecked(true);
}

void TWizardSelectFolderFrame::SelectCustomFolder() {
    fCustomFolderRadioButton->setChecked(true);
}

void TWizardSelectFolderFrame::CustomFolderSelectButtonClick() {
    // An empty result leaves the typed text as it was.
    if (const QString path = TWizardFolderDialog::SelectFolder(this); !path.isEmpty())
        fCustomFolderEdit->setText(path);
    UpdateControls();
}

void TWizardSelectFolderFrame::ButtonNextClick() {
    QString path;
    if (fDesktopFolderRadioButton->isChecked()) {
        // The name fixed at construction is used, so the path matches what the label shows.
        path = DesktopFolderPath() + fDesktopFolderName;
    } else {
        path = Trimmed(fCustomFolderEdit->text());
        // Trimming comes first, so "   " counts as missing and gets TitledFolderMissing. The page
        // stays and the done callback is not called.
        if (path.isEmpty() || !IsFullFolderPath(path)) {
            ShowTitledWarning(path.isEmpty() ? TitledFolderMissing : TitledFolderMalformed);
            FocusIfPossible(fCustomFolderEdit);
            return;
        }
        // Expanded only after the form check has passed.
        path = ExpandedFolderPath(path);
    }
    if (fOnDone)
        fOnDone(path);
}

QWidget* TWizardSelectFolderFrame::FirstControl() const {
    return fDesktopFolderRadioButton->isChecked() ? fDesktopFolderRadioButton : fCustomFolderRadioButton;
}
