/*
 * Walks a widget tree from a root and, for each visible, non-empty control, checks that it lies
 * inside the root, that it overlaps no later sibling unless the pair is allowed, and that its
 * caption fits. It then recurses into the control's children, except for controls that lay out
 * their own. ExpectSoundLayout polishes the root and activates its layout first, so the geometry
 * read is current. Faults are reported with gtest's EXPECT macros, so the walk goes on after each
 * one and every fault gets reported.
 */
#include "TLayoutCheck.h"

#include "THtmlLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// Falls back to the class name, so unnamed controls still get a usable label in failure messages.
QString NameOf(const QWidget& widget) {
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                         : widget.objectName();
}

// Gives, for example, `OkButton "OK"`; controls other than buttons and labels get empty quotes.
std::string Describe(const QWidget& widget) {
    return QStringLiteral("%1 \"%2\"")
        .arg(NameOf(widget),
             qobject_cast<const QAbstractButton*>(&widget)
                 ? static_cast<const QAbstractButton&>(widget).text()
                 : (qobject_cast<const QLabel*>(&widget) ? static_cast<const QLabel&>(widget).text()
                                                         : QString()))
        .toStdString();
}

// Qt's own parts of a composite control, laid out by the control itself.
bool IsInnerPart(const QWidget& widget) {
    // Qt gives its own internal children object names beginning with qt_, such as the scroll area
    // viewport.
    if (widget.objectName().startsWith(u"qt_"))
        return true;
    if (qobject_cast<const QScrollBar*>(&widget))
        return true;
    const QWidget* parent = widget.parentWidget();
    // The line edit of a spin box and the parts of a combo box are placed by that control, not by
    // the page.
    return parent &&
           (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent));
}

// The controls whose children are laid out by Qt itself rather than by the page.
bool HasInnerLayoutOnly(const QWidget& widget) {
    return qobject_cast<const QAbstractScrollArea*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget);
}

QList<QWidget*> VisibleControls(const QWidget& parent) {
    QList<QWidget*> controls;
    // Takes direct children only, so that siblings are compared with one another; isHidden looks
    // at explicit hiding and so still works while the root itself is not shown.
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Separate windows such as popups are skipped because they do not lie inside the root.
        if (child->isWindow() || child->isHidden() || IsInnerPart(*child))
            continue;
        controls.append(child);
    }
    return controls;
}

// Drops accelerator marks but keeps literal ampersands: "Save && &Quit" becomes "Save \x01 &Quit",
// then "Save \x01 Quit", then "Save & Quit".
QString WithoutAccelerator(QString caption) {
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

void ExpectCaptionFits(const QWidget& widget) {
    const QFontMetrics metrics = widget.fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty())
            return;
        // A wrapping label needs the height that its text takes at the label's current width.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << Describe(widget) << ": the wrapped text is taller than the label";
        } else {
            const QSize needed = label->sizeHint();
            EXPECT_LE(needed.width(), label->width()) << Describe(widget) << ": the text is cut on the right";
            EXPECT_LE(needed.height(), label->height())
                << Describe(widget) << ": the text is cut at the bottom";
        }
        return;
    }
    if (const auto* html = qobject_cast<const THtmlLabel*>(&widget)) {
        // Labels that elide their text on purpose may be narrower than the text.
        if (html->Ellipsis() || html->Html().isEmpty())
            return;
        const QSize needed = html->WordWrap() ? html->TextSize(html->width()) : html->TextSize();
        EXPECT_LE(needed.width(), html->width()) << NameOf(widget).toStdString() << " \""
                                                 << html->PlainText().toStdString() << "\": cut on the right";
        EXPECT_LE(needed.height(), html->height())
            << NameOf(widget).toStdString() << " \"" << html->PlainText().toStdString()
            << "\": cut at the bottom";
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        // The style gives the room left for text once the check mark, radio circle or frame has
        // been taken out.
        const QRect room = button->style()->subElementRect(contents, &option, button);
        const int needed = metrics.horizontalAdvance(WithoutAccelerator(button->text()));
        // Each icon takes its width plus 4 pixels of spacing: a 16-pixel icon adds 20.
        const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        EXPECT_LE(needed + iconRoom, room.width()) << Describe(widget) << ": the caption is cut";
        // Only a single text line's height is checked against the button's height.
        EXPECT_LE(metrics.height(), button->height())
            << Describe(widget) << ": the caption is cut at the bottom";
        return;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        if (!group->title().isEmpty()) {
            // The title needs its advance plus 16 pixels: a 100-pixel title needs a group box at
            // least 116 wide.
            EXPECT_LE(metrics.horizontalAdvance(WithoutAccelerator(group->title())) + 16, group->width())
                << NameOf(widget).toStdString() << ": the title is cut";
        }
    }
}

bool OverlapAllowed(const QWidget& a, const QWidget& b, const QStringList& allowed) {
    // Either order matches: allowing "Logo|Title" also covers Title checked against Logo.
    return allowed.contains(a.objectName() + u'|' + b.objectName()) ||
           allowed.contains(b.objectName() + u'|' + a.objectName());
}

void CheckChildren(const QWidget& root, const QWidget& parent, const QStringList& allowed) {
    const QList<QWidget*> controls = VisibleControls(parent);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget& control = *controls[i];
        // Zero-sized controls are skipped entirely, together with their captions and children.
        if (control.width() <= 0 || control.height() <= 0)
            continue;
        // Mapped into root coordinates so that deeply nested controls are checked against the
        // root's rectangle.
        const QRect inRoot(control.mapTo(&root, QPoint(0, 0)), control.size());
        EXPECT_TRUE(root.rect().contains(inRoot))
            << Describe(control) << " at " << inRoot.x() << "," << inRoot.y() << " " << inRoot.width() << "x"
            << inRoot.height() << " lies outside " << NameOf(root).toStdString() << " (" << root.width()
            << "x" << root.height() << ")";
        // Starting at i + 1 compares each pair once; geometry is relative to the shared parent, so
        // the two rectangles can be compared directly.
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget& other = *controls[j];
            if (other.width() <= 0 || other.height() <= 0 || OverlapAllowed(control, other, allowed))
                continue;
            EXPECT_FALSE(control.geometry().intersects(other.geometry()))
                << Describe(control) << " overlaps " << Describe(other);
        }
        ExpectCaptionFits(control);
        // Recursion uses the same root and allowed list, so the pair names apply at every depth.
        if (!HasInnerLayoutOnly(control))
            CheckChildren(root, control, allowed);
    }
}

} // namespace

void ExpectSoundLayout(QWidget& root, const QStringList& allowedOverlaps) {
    // Polishing applies style and fonts, and activating the layout updates the geometry before any
    // of it is read.
    root.ensurePolished();
    if (QLayout* layout = root.layout())
        layout->activate();
    CheckChildren(root, root, allowedOverlaps);
}
