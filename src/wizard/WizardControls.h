#pragma once

#include <QAnyStringView>
#include <QPoint>
#include <QRect>
#include <QString>

class QRadioButton;
class QWidget;

// Small pieces the pages build their controls from.

// Names a control for the tests and the layout check and puts it at its place: one line per
// control, as the pages and the window are drawn by name and pixel position.
template <class Widget>
Widget* Place(Widget* widget, QAnyStringView name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// The same for a control that takes its size from its content (a label adjusted to its text).
template <class Widget>
Widget* Place(Widget* widget, QAnyStringView name, const QPoint& position) {
    widget->setObjectName(name);
    widget->move(position);
    return widget;
}

// A radio button with a bold caption at its place on the page, named for tests and the layout
// check.
[[nodiscard]] QRadioButton* BoldRadioButton(QWidget* page, QAnyStringView name, const QString& caption,
                                            const QRect& geometry);
