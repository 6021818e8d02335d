#pragma once

#include <QRect>
#include <QString>

class QRadioButton;
class QWidget;

// Small pieces the pages build their controls from.

// A radio button with a bold caption at its place on the page, named for tests and the layout
// check.
[[nodiscard]] QRadioButton* BoldRadioButton(QWidget* page, const QString& name, const QString& caption,
                                            const QRect& geometry);
