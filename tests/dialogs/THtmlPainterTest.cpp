/*
 * Measures and paints HTML through THtmlPainter, made with PureNew and held as YHtmlPainter, using
 * the standard dialog font and a Czech sentence full of diacritics. GetSize is called without a
 * width, which gives the natural one-line size, and with a width, which wraps only after
 * SetWordWrap(true). A measured width is the font's advance plus two pixels.
 */
#include "THtmlPainter.h"

#include "DialogsEnvironment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Sentence = u"Příliš žluťoučký kůň úpěl ďábelské ódy a ještě jednou ódy"_s;

} // namespace

// An empty string measures zero wide whether or not a width is passed, so a given width of 200 is
// not just handed back.
TEST(THtmlPainterTest, EmptyHtmlNeedsNoWidth) {
    const YHtmlPainter painter = PureNew<THtmlPainter>();
    EXPECT_EQ(painter->GetSize(QString(), StandardDialogFont()).width(), 0);
    EXPECT_EQ(painter->GetSize(QString(), 200, StandardDialogFont()).width(), 0);
}

// The plain width is checked exactly against QFontMetrics, so any change to the two spare pixels
// breaks this test.
TEST(THtmlPainterTest, BoldIsWiderAndAMeasuredWidthHasTwoPixelsToSpare) {
    const YHtmlPainter painter = PureNew<THtmlPainter>();
    const QFont font = StandardDialogFont();
    const QSize plain = painter->GetSize(Sentence, font);
    const QSize bold = painter->GetSize(u"<b>"_s + Sentence + u"</b>"_s, font);
    EXPECT_GT(bold.width(), plain.width());
    EXPECT_EQ(plain.width(), QFontMetrics(font).horizontalAdvance(Sentence) + 2);
    // Entities are measured as the characters they stand for, line breaks as lines.
    EXPECT_EQ(painter->GetSize(u"a &lt; &amp; b"_s, font).width(),
              QFontMetrics(font).horizontalAdvance(u"a < & b"_s) + 2);
    EXPECT_GT(painter->GetSize(u"a<br>b"_s, font).height(), plain.height());
}

// At 120 pixels with wrapping on, the sentence needs more than two lines, and the width stays
// within 120 plus the two spare pixels, that is 122. The line count is the wrapped height divided
// by one line's height. With spacing 5 and, for example, 4 lines the height grows by 15.
TEST(THtmlPainterTest, WrappingAtAWidthGivesMoreHeightAndWithoutWrapTheLineStays) {
    const YHtmlPainter painter = PureNew<THtmlPainter>();
    const QFont font = StandardDialogFont();
    const QSize oneLine = painter->GetSize(Sentence, font);

    const QSize unwrapped = painter->GetSize(Sentence, 120, font);
    EXPECT_EQ(unwrapped.height(), oneLine.height());

    painter->SetWordWrap(true);
    const QSize wrapped = painter->GetSize(Sentence, 120, font);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    EXPECT_LE(wrapped.width(), 122);

    // Extra space between lines shows in every line but the last.
    painter->SetLineSpacing(5);
    const QSize spaced = painter->GetSize(Sentence, 120, font);
    const int lines = wrapped.height() / oneLine.height();
    EXPECT_EQ(spaced.height() - wrapped.height(), 5 * (lines - 1));
}

// Two copies of the sentence are drawn in bold red into a 100×30 frame at (10,5) on a 400×40 white
// image. Every non-white pixel must lie within x 10..109 and y 5..34.
TEST(THtmlPainterTest, PaintsInThePenColourAndClipsToTheFrame) {
    const YHtmlPainter painter = PureNew<THtmlPainter>();
    QImage image(400, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter canvas(&image);
        canvas.setFont(StandardDialogFont());
        canvas.setPen(Qt::red);
        painter->Paint(u"<b>"_s + Sentence + Sentence + u"</b>"_s, QRect(10, 5, 100, 30), canvas);
    }
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour == Qt::white)
                continue;
            EXPECT_TRUE(x >= 10 && x < 110 && y >= 5 && y < 35)
                << "drawn outside the frame at " << x << "," << y;
            // Anti-aliased pixels blend with white, so only clearly red pixels are counted. More
            // than 20 of them show that the pen colour was used.
            if (colour.red() > 200 && colour.green() < 80)
                ++red;
        }
    }
    EXPECT_GT(red, 20);
}
