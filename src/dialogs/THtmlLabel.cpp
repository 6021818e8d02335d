/*
 * Implements a widget that shows HTML through the shared document set-up. Its layout is kept in a
 * cached document that is rebuilt when the width changes or a setter drops it, and the widget can
 * optionally resize itself to its text. Setters call Invalidate to drop the cache and Remeasure to
 * fit the size. Painting, hit-testing and the text queries all read LaidOutDocument, so they see
 * the same layout. Left clicks on http, https or mailto links open through the shell, other link
 * targets emit AnchorClicked, and a click outside any link emits Clicked.
 */
#include "THtmlLabel.h"

#include "DialogsEnvironment.h"
#include "HtmlDocument.h"
#include "Pure.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only addresses for a browser or a mail program leave the program; other schemes that xdg-open
// would accept (file:, desktop entries) could start programs named by a message's text.
bool IsShellLink(const QString& target) {
    // Anything containing "://" counts as a shell link, and "mailto:" is matched without regard to
    // case.
    return target.contains(u"://"_s) || StartsWithTextIgnoreCase(target, u"mailto:");
}

bool IsSafeShellLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s);
}

// The colour of links on every surface of the program's HTML.
const QColor LinkColour(Qt::blue);

// What a screen reader sees: static text that reads the label's words without markup.
class THtmlLabelAccessible final : public QAccessibleWidget {
public:
    explicit THtmlLabelAccessible(THtmlLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        // An explicitly set accessible name wins. Otherwise the name is the whole text from the
        // HTML, not the possibly elided layout.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const THtmlLabel*>(widget())->FullPlainText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* HtmlLabelAccessible(const QString& className, QObject* object) {
    // Returning null for other classes leaves them to Qt's other accessibility factories.
    if (className == u"THtmlLabel"_s && object && object->isWidgetType())
        return new THtmlLabelAccessible(static_cast<THtmlLabel*>(object));
    return nullptr;
}

} // namespace

THtmlLabel::THtmlLabel(QWidget* parent)
    : QWidget(parent) {
    // A function-local static, so the first label created installs the factory, and it is
    // installed only once for the whole process.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(HtmlLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Mouse tracking delivers moves without a pressed button, so the cursor can change while
    // hovering over links.
    setMouseTracking(true);
}

THtmlLabel::~THtmlLabel() = default;

void THtmlLabel::SetHtml(const QString& html) {
    // Unchanged HTML returns early, which keeps the cached layout and the current size.
    if (html == fHtml)
        return;
    fHtml = html;
    Invalidate();
    Remeasure();
}

QString THtmlLabel::PlainText() const {
    return LaidOutDocument().toPlainText();
}

QString THtmlLabel::FullPlainText() const {
    return QTextDocumentFragment::fromHtml(fHtml).toPlainText();
}

QList<QColor> THtmlLabel::TextColours() const {
    // The foreground colour comes first even if no text uses it. After it come each fragment's
    // explicit colour, or the link colour for anchors without one, in document order and without
    // duplicates.
    QList<QColor> colours{palette().color(foregroundRole())};
    const QTextDocument& document = LaidOutDocument();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            QColor colour;
            if (format.foreground().style() != Qt::NoBrush)
                colour = format.foreground().color();
            else if (format.isAnchor())
                colour = LinkColour;
            if (colour.isValid() && !colours.contains(colour))
                colours.append(colour);
        }
    }
    return colours;
}

void THtmlLabel::SetAutoSize(THtmlAutoSize autoSize) {
    fAutoSize = autoSize;
    Invalidate();
    Remeasure();
}

void THtmlLabel::SetWordWrap(bool wordWrap) {
    fWordWrap = wordWrap;
    Invalidate();
    Remeasure();
}

void THtmlLabel::SetEllipsis(bool ellipsis) {
    fEllipsis = ellipsis;
    Invalidate();
}

bool THtmlLabel::Wraps() const noexcept {
    // Auto sizes that follow the text's width never wrap, and asHeight always wraps. In every
    // other case wrapping needs word wrap without an ellipsis, since an elided label keeps to one
    // line.
    if (fAutoSize == THtmlAutoSize::asWidth || fAutoSize == THtmlAutoSize::asBoth)
        return false;
    return fAutoSize == THtmlAutoSize::asHeight || (fWordWrap && !fEllipsis);
}

QSize THtmlLabel::TextSize(int width) const {
    // Measures a fresh document, not the cached one. A width of 0 or less means unwrapped. A
    // non-empty text gets 2 pixels added to its width: an ideal width of 120.3 gives 121, then
    // 123.
    const auto document = MakeHtmlDocument(fHtml, font(), width > 0);
    document->setTextWidth(width > 0 ? width : -1);
    const int textWidth = HtmlIdealWidth(*document);
    return {textWidth > 0 ? textWidth + 2 : 0, static_cast<int>(std::ceil(document->size().height()))};
}

void THtmlLabel::Remeasure() {
    QSize size = this->size();
    switch (fAutoSize) {
    case THtmlAutoSize::asNone:
        return;
    case THtmlAutoSize::asHeight:
        // Uses at least 1 pixel, so a label that has no width yet still measures wrapped.
        size.setHeight(TextSize(std::max(1, size.width())).height());
        break;
    case THtmlAutoSize::asWidth:
        size.setWidth(TextSize().width());
        break;
    case THtmlAutoSize::asBoth:
        size = TextSize();
        break;
    }
    if (size != this->size()) {
        // fResizing keeps resizeEvent from starting Remeasure again for this resize.
        fResizing = true;
        resize(size);
        fResizing = false;
    }
    // Layouts are told in any case, since the size hint can change even when the size does not.
    updateGeometry();
    update();
}

QSize THtmlLabel::sizeHint() const {
    return TextSize(Wraps() ? width() : 0);
}

bool THtmlLabel::hasHeightForWidth() const {
    return Wraps();
}

int THtmlLabel::heightForWidth(int width) const {
    return TextSize(width).height();
}

QTextDocument& THtmlLabel::LaidOutDocument() const {
    // The cache is keyed on width only, because HTML, wrap, ellipsis and font changes go through
    // Invalidate. A label that does not wrap lays out at -1, but it is still rebuilt on a width
    // change because elision depends on the width.
    const int width = Wraps() ? std::max(1, this->width()) : -1;
    if (!fDocument || fDocumentWidth != this->width()) {
        fDocument = MakeHtmlDocument(fHtml, font(), Wraps());
        fDocument->setTextWidth(width);
        // Elides to the full widget width. At a width of 0, only "…" is left.
        if (fEllipsis)
            ElideHtmlDocument(*fDocument, this->width());
        fDocumentWidth = this->width();
    }
    return *fDocument;
}

void THtmlLabel::Invalidate() {
    fDocument.reset();
    update();
}

QString THtmlLabel::AnchorAt(const QPoint& point) const {
    return LaidOutDocument().documentLayout()->anchorAt(point);
}

void THtmlLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Text is drawn in the foreground role's colour and links in the fixed blue, the same colours
    // that TextColours reports.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.palette.setColor(QPalette::Link, LinkColour);
    context.clip = QRectF(rect());
    painter.setClipRect(rect());
    LaidOutDocument().documentLayout()->draw(&painter, context);
}

void THtmlLabel::mousePressEvent(QMouseEvent* event) {
    // The flag is reset on every press. Only a left press outside any link, followed by a left
    // release inside the widget, becomes Clicked.
    fPressedOutsideLink = false;
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QString target = AnchorAt(event->position().toPoint());
    if (target.isEmpty()) {
        fPressedOutsideLink = true;
        return;
    }
    // Shell-style links are consumed here even when they are refused, so they never reach
    // AnchorClicked.
    if (IsShellLink(target)) {
        if (const QUrl url(target); IsSafeShellLink(url))
            OpenUrlThroughShell(url);
        return;
    }
    Q_EMIT AnchorClicked(target);
}

void THtmlLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = fPressedOutsideLink && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    fPressedOutsideLink = false;
    if (click)
        Q_EMIT Clicked();
    else
        QWidget::mouseReleaseEvent(event);
}

void THtmlLabel::mouseMoveEvent(QMouseEvent* event) {
    if (AnchorAt(event->position().toPoint()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void THtmlLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Drops the cached layout on any resize, including one that only changes the height.
    fDocument.reset();
    // A label whose height follows its text fits it again when its width changes.
    if (!fResizing && fAutoSize == THtmlAutoSize::asHeight)
        Remeasure();
}

void THtmlLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters every measurement, so both the cached layout and the auto size are
    // redone.
    if (event->type() == QEvent::FontChange) {
        Invalidate();
        Remeasure();
    }
}
