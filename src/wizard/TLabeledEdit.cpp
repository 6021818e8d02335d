#include "TLabeledEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>

using namespace Qt::Literals::StringLiterals;

namespace {

// The application's style, with "*" as the masking character.
class TStarPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* StarPasswordStyle() {
    static QPointer<TStarPasswordStyle> style;
    if (!style) {
        style = new TStarPasswordStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TLabeledEdit::TLabeledEdit(QWidget* parent)
    : QLineEdit(parent)
    , fLabel(new QLabel(parent)) {
    fLabel->setBuddy(this);
    fLabel->setTextFormat(Qt::PlainText);
    SetCaptionBold(true);
    // The masking character is "*" as in the program's other windows, not the style's bullet. A
    // style of its own, not a style sheet: a style sheet would give the box the desktop's colours
    // instead of the window's.
    setStyle(StarPasswordStyle());
}

TLabeledEdit::~TLabeledEdit() {
    // The label belongs to the parent; a box removed on its own takes its caption along.
    delete fLabel.data();
}

QString TLabeledEdit::Caption() const {
    return fLabel->text();
}

void TLabeledEdit::SetCaption(const QString& caption) {
    fLabel->setText(caption);
    PlaceLabel();
}

bool TLabeledEdit::CaptionBold() const {
    return fLabel->font().bold();
}

void TLabeledEdit::SetCaptionBold(bool bold) {
    QFont font = fLabel->font();
    font.setBold(bold);
    fLabel->setFont(font);
    PlaceLabel();
}

void TLabeledEdit::SetMasked(bool masked) {
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TLabeledEdit::PlaceLabel() {
    if (!fLabel)
        return;
    const QSize size = fLabel->sizeHint();
    fLabel->setGeometry(x() - LabelSpacing - size.width(), y() + (height() - size.height()) / 2, size.width(),
                        size.height());
}

void TLabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

void TLabeledEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (!fLabel)
        return;
    if (event->type() == QEvent::EnabledChange)
        fLabel->setEnabled(isEnabled());
    else if (event->type() == QEvent::FontChange) {
        // The caption takes the box's font, keeping its own weight.
        const bool bold = CaptionBold();
        QFont font = this->font();
        font.setBold(bold);
        fLabel->setFont(font);
        PlaceLabel();
    }
}

void TLabeledEdit::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (fLabel)
        fLabel->show();
}

void TLabeledEdit::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    if (fLabel)
        fLabel->hide();
}

bool TLabeledEdit::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && fLabel) {
        fLabel->setParent(parentWidget());
        PlaceLabel();
    }
    return QLineEdit::event(event);
}
