/*
 * Makes a plain-text label act as a pressable link. A left click that starts and ends on the
 * label, a plain Space, Return or Enter, and the accessibility press action all reach Press, which
 * emits Activated only while the label is enabled. The accessible interface comes from a factory
 * installed once per process, and the focus frame is drawn over the label while it has focus.
 */
#include "TLinkLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a screen reader sees: a link named by its text that can be pressed.
class TLinkLabelAccessible final : public QAccessibleWidget {
public:
    explicit TLinkLabelAccessible(TLinkLabel* label)
        : QAccessibleWidget(label, QAccessible::Link) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        // The label's own text is the name only when no accessible name was set.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<TLinkLabel*>(widget())->Press();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* LinkLabelAccessible(const QString& className, QObject* object) {
    // Any other class gets null, which leaves it to Qt's other factories or its default.
    if (className == u"TLinkLabel"_s && object && object->isWidgetType())
        return new TLinkLabelAccessible(static_cast<TLinkLabel*>(object));
    return nullptr;
}

} // namespace

TLinkLabel::TLinkLabel(QWidget* parent)
    : QLabel(parent) {
    // A function-local static runs the lambda once, so later links don't install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(LinkLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::Press() {
    if (isEnabled())
        Q_EMIT Activated();
}

void TLinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A label draws no focus of its own; the style's focus frame shows where the keys go.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    // Remembers a left press, so a release counts only when its press also happened on this label.
    fPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label cancels, as with a button: a press at (5,5) dragged to (-3,5)
    // does not press.
    const bool click =
        fPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared whatever happens, so the next release needs a new press.
    fPressed = false;
    if (click)
        Press();
    else
        QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so the keypad's Enter counts as plain, while Shift+Enter
    // goes to QLabel. A held key presses only once, because repeats are skipped.
    const bool plain = (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Press();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}
