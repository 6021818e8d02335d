/*
 * A modal dialog to choose the proxy routing: system, direct, or a custom host and port. It starts
 * from a copy of the given routing. OK runs FormCloseQuery, which builds a new routing from the
 * controls and replaces the copy only when the input is valid; otherwise the dialog stays open.
 * Cancel keeps the copy, so ProxyRouting then returns a value equal to the input. Enabling the
 * host and port edits follows whether the custom button is checked.
 */
#include "TWizardProxyRoutingDialog.h"

#include "DialogsEnvironment.h"
#include "Proxy.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TLabeledEdit.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "Wizard.h"
#include "WizardColours.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace Qt::Literals::StringLiterals;

namespace {

// The width at which a line edit shows five digits whole.
int FiveDigitsWidth(const QLineEdit& edit) {
    // The style is asked for the contents rectangle inside a test rectangle. The difference
    // between the two widths is what the frame takes on both sides together.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // Any width works, since only the difference matters. For example, contents 96 pixels wide in
    // this 100 gives 4 pixels of frame.
    option.rect = QRect(0, 0, 100, edit.height());
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // Inside its contents the edit keeps 2 pixels on each side of the text, and 1 for the cursor.
    constexpr int innerMargins = 2 * 2 + 1;
    // Example: five digits 35 pixels wide, 4 of frame, no text margins and 5 inner pixels give 44
    // pixels.
    return edit.fontMetrics().horizontalAdvance(u"00000"_s) + (option.rect.width() - contents.width()) +
           margins.left() + margins.right() + innerMargins;
}

} // namespace

TWizardProxyRoutingDialog::TWizardProxyRoutingDialog(const YProxyRouting& routing, QWidget* parent)
    : QDialog(parent ? parent : ApplicationMainWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                             Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                             Qt::WindowCloseButtonHint)
    , fRoutingGroupBox(new QGroupBox(this))
    , fSystemRoutingRadioButton(new QRadioButton(fRoutingGroupBox))
    , fDirectRoutingRadioButton(new QRadioButton(fRoutingGroupBox))
    , fCustomRoutingRadioButton(new QRadioButton(fRoutingGroupBox))
    , fHostEdit(new TLabeledEdit(fRoutingGroupBox))
    , fPortEdit(new TLabeledEdit(fRoutingGroupBox))
    , fOkButton(new QPushButton(this))
    , fCancelButton(new QPushButton(this)) {
    // The routing must not be null: the kind checks below dereference it.
    PURE_ASSERT(routing);
    // The routings are immutable values: the dialog's copy is its own to replace.
    fProxyRouting = CopyOf(routing);

    setObjectName(u"ProxyRoutingDialog"_s);
    // The wizard's own palette, as the window's.
    setPalette(WizardPalette());
    setWindowTitle(ProxyRoutingCaption);
    setModal(true);
    // Where Tahoma is missing, the condensed DejaVu keeps its narrow measure, so that the
    // captions fit the dialog's fixed size as they do with Tahoma.
    QFont dialogFont;
    dialogFont.setFamilies({u"Tahoma"_s, u"DejaVu Sans Condensed"_s});
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    // The size is fixed, so captions and edits must fit 385 by 201 pixels in the chosen font.
    setFixedSize(385, 201);

    // The three radio buttons share the group box as parent, so checking one unchecks the others.
    Place(fRoutingGroupBox, u"RoutingGroupBox", {16, 12, 353, 133});
    fRoutingGroupBox->setTitle(RoutingGroupCaption);

    Place(fSystemRoutingRadioButton, u"SystemRoutingRadioButton", {24, 23, 313, 17});
    fSystemRoutingRadioButton->setText(SystemRoutingCaption);
    Place(fDirectRoutingRadioButton, u"DirectRoutingRadioButton", {24, 48, 313, 17});
    fDirectRoutingRadioButton->setText(DirectRoutingCaption);
    Place(fCustomRoutingRadioButton, u"CustomRoutingRadioButton", {24, 72, 313, 17});
    fCustomRoutingRadioButton->setText(CustomRoutingCaption);
    // A switch emits toggled twice, once on the old button and once on the new one. Both calls
    // give the same result.
    for (QRadioButton* button :
         {fSystemRoutingRadioButton, fDirectRoutingRadioButton, fCustomRoutingRadioButton})
        connect(button, &QRadioButton::toggled, this, &TWizardProxyRoutingDialog::UpdateControls);

    Place(fHostEdit, u"HostEdit", {83, 94, 168, 21});
    fHostEdit->SetCaption(HostCaption);
    fHostEdit->SetCaptionBold(false);
    Place(fPortEdit, u"PortEdit", {296, 94, 38, 21});
    fPortEdit->SetCaption(PortCaption);
    fPortEdit->SetCaptionBold(false);
    // Five digits (up to 65535) in the font really used, whatever font stands in for Tahoma.
    fPortEdit->resize(std::max(fPortEdit->width(), FiveDigitsWidth(*fPortEdit)), fPortEdit->height());

    Place(fOkButton, u"OkButton", {206, 160, 75, 25});
    fOkButton->setText(OkCaption);
    // As the default button, OK is what Enter in an edit presses, so Enter also goes through the
    // check in done.
    fOkButton->setDefault(true);
    connect(fOkButton, &QPushButton::clicked, this, &QDialog::accept);
    Place(fCancelButton, u"CancelButton", {294, 160, 75, 25});
    fCancelButton->setText(CancelCaption);
    connect(fCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The button checked follows the routing's kind. Only the custom kind fills the host and port
    // edits.
    if (dynamic_cast<const TProxySystemRouting*>(routing.get()))
        fSystemRoutingRadioButton->setChecked(true);
    else if (dynamic_cast<const TProxyDirectRouting*>(routing.get()))
        fDirectRoutingRadioButton->setChecked(true);
    else if (const auto* custom = dynamic_cast<const TProxyCustomRouting*>(routing.get())) {
        fCustomRoutingRadioButton->setChecked(true);
        fHostEdit->setText(custom->Host());
        fPortEdit->setText(QString::number(custom->Port()));
    } else
        PURE_ASSERT(!"a routing of a known kind");
    UpdateControls();
    // The keys start on the chosen routing, so that the arrow keys change it.
    for (QRadioButton* button :
         {fSystemRoutingRadioButton, fDirectRoutingRadioButton, fCustomRoutingRadioButton})
        if (button->isChecked())
            button->setFocus(Qt::OtherFocusReason);
}

TWizardProxyRoutingDialog::~TWizardProxyRoutingDialog() = default;

YProxyRouting TWizardProxyRoutingDialog::ProxyRouting() const {
    return fProxyRouting;
}

void TWizardProxyRoutingDialog::done(int result) {
    // Cancel, Esc and the close box leave without a check; OK stays open on wrong input.
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    QDialog::done(result);
}

void TWizardProxyRoutingDialog::UpdateControls() {
    const bool custom = fCustomRoutingRadioButton->isChecked();
    fHostEdit->setEnabled(custom);
    fPortEdit->setEnabled(custom);
}

bool TWizardProxyRoutingDialog::FormCloseQuery() {
    // Choosing system or direct routing ignores whatever is typed in host and port.
    if (fSystemRoutingRadioButton->isChecked()) {
        fProxyRouting = PureNew<TProxySystemRouting>();
        return true;
    }
    if (fDirectRoutingRadioButton->isChecked()) {
        fProxyRouting = PureNew<TProxyDirectRouting>();
        return true;
    }
    PURE_ASSERT(fCustomRoutingRadioButton->isChecked());

    // The host is checked for emptiness after trimming, then checked for validity by
    // IsValidProxyHost.
    const QString host = Trimmed(fHostEdit->text());
    if (host.isEmpty()) {
        ShowEditWarning(fHostEdit, ProxyHostMissing);
        return false;
    }
    if (!IsValidProxyHost(host)) {
        ShowEditWarning(fHostEdit, ProxyHostInvalid);
        return false;
    }
    const QString portText = Trimmed(fPortEdit->text());
    if (portText.isEmpty()) {
        ShowEditWarning(fPortEdit, ProxyPortMissing);
        return false;
    }
    // Text that toInt cannot read in base 10, such as "80a" or a number beyond int, leaves
    // isNumber false and gets the same warning as a port that IsValidProxyPort rejects.
    bool isNumber = false;
    const int port = portText.toInt(&isNumber, 10);
    if (!isNumber || !IsValidProxyPort(port)) {
        ShowEditWarning(fPortEdit, ProxyPortInvalid);
        return false;
    }
    // A custom routing is built only here, from the trimmed host and the parsed port.
    fProxyRouting = PureNew<TProxyCustomRouting>(host, port);
    return true;
}
