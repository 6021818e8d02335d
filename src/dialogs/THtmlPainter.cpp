/*
 * Paint and GetSize each build a fresh document through MakeHtmlDocument with the same wrap and
 * line-spacing settings, so a measured size matches what is later drawn. Nothing but the two
 * settings persists between calls.
 */
#include "THtmlPainter.h"

#include "HtmlDocument.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>

void THtmlPainter::Paint(const QString& html, const QRect& frame, QPainter& painter) const {
    // Stretching the frame upward by the line spacing mirrors GetSize, which takes the same amount
    // off the measured height.
    const QRect area = frame.adjusted(0, -fLineSpacing, 0, 0);
    const auto document = MakeHtmlDocument(html, painter.font(), fWordWrap, fLineSpacing);
    document->setTextWidth(fWordWrap ? area.width() : -1);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, painter.pen().color());
    context.palette.setColor(QPalette::Link, Qt::blue);
    context.clip = QRectF(0, 0, area.width(), area.height());
    painter.save();
    painter.translate(area.topLeft());
    painter.setClipRect(context.clip, Qt::IntersectClip);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

QSize THtmlPainter::GetSize(const QString& html, int width, const QFont& font) const {
    const auto document = MakeHtmlDocument(html, font, fWordWrap, fLineSpacing);
    document->setTextWidth(fWordWrap ? width : -1);
    // An ideal width of 300 within 4096 gives 302. An empty text with ideal width 0 stays 0, with
    // no margin added.
    int found = std::min(HtmlIdealWidth(*document), width);
    if (found > 0)
        found += 2;
    const int height = static_cast<int>(std::ceil(document->size().height())) - fLineSpacing;
    return {found, height};
}
