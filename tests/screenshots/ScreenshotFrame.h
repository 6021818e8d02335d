#pragma once

#include <QImage>
#include <QString>

class QWidget;

// The offscreen platform draws no window frames: a plain title bar with the caption stands for
// one above the widget's own picture, with a thin grey border around both.
[[nodiscard]] QImage WithTitleBar(QWidget& widget, const QString& caption);

// A white ground of a page's design size, as the window shows its pages.
void MakePageFrame(QWidget& frame);
