/*
 * Turns widgets into screenshot images. MakePageFrame gives a white ground of the pages' design
 * size for a page to be placed in. WithTitleBar grabs a widget and paints it below a drawn title
 * bar, inside a one-pixel grey border.
 */
#include "ScreenshotFrame.h"

#include "TWizardFrame.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

QImage WithTitleBar(QWidget& widget, const QString& caption) {
    constexpr int titleBarHeight = 28;
    const QPixmap client = widget.grab();
    // One pixel of border sits left, right and at the bottom, and the bar's 28 rows sit on top,
    // the first of them border: a 600 by 400 grab gives 602 by 429.
    QImage image(client.width() + 2, client.height() + titleBarHeight + 1, QImage::Format_RGB32);
    image.fill(QColor(0x5A, 0x5A, 0x5A));
    QPainter painter(&image);
    // The title bar of the desktop's theme, light or dark.
    const bool darkDesktop = QApplication::palette().color(QPalette::Window).lightness() < 128;
    painter.fillRect(1, 1, client.width(), titleBarHeight - 1,
                     darkDesktop ? QColor(0x30, 0x30, 0x30) : QColor(0xF3, 0xF3, 0xF3));
    QFont font = widget.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(darkDesktop ? QColor(0xEE, 0xEE, 0xEC) : QColor(0x20, 0x20, 0x20));
    painter.drawText(QRect(10, 1, client.width() - 20, titleBarHeight - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     caption);
    painter.drawPixmap(1, titleBarHeight, client);
    return image;
}

void MakePageFrame(QWidget& frame) {
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Qt::white);
    frame.setPalette(palette);
    frame.resize(TWizardFrame::DesignWidth, TWizardFrame::DesignHeight);
}
