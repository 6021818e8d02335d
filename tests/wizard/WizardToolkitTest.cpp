/*
 * Google Test cases for the wizard's widgets and pictures, each built on the stack so that child
 * widgets are deleted with their parent page. One checks that a labeled edit's caption label lives
 * on the parent page and tracks the edit's position, boldness, enabled and visible state. Others
 * cover masking and cue text, the spinner's animation and start/stop, and the logo pixmap's size.
 */
#include "TLabeledEdit.h"
#include "TSpinner.h"
#include "WizardPictures.h"

#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WizardToolkitTest, LabeledEditKeepsItsCaptionEightPixelsToTheLeft) {
    QWidget page;
    page.resize(570, 360);
    auto* edit = new TLabeledEdit(&page);
    edit->setObjectName(u"UserIdEdit"_s);
    edit->SetCaption(u"&Uživatelské jméno:"_s);
    edit->setGeometry(240, 174, 169, 23);
    page.show();

    QLabel* label = edit->EditLabel();
    ASSERT_EQ(label->parentWidget(), &page);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->buddy(), edit);
    // QRect::right() is inclusive, so right()+1 is the first column past the label; adding the
    // spacing must land exactly on the edit's x of 240.
    EXPECT_EQ(label->geometry().right() + 1 + TLabeledEdit::LabelSpacing, 240);
    EXPECT_EQ(label->width(), label->sizeHint().width());
    // Allows one pixel because centering two different heights can round either way.
    EXPECT_LE(std::abs(label->geometry().center().y() - edit->geometry().center().y()), 1);

    edit->move(300, 50);
    EXPECT_EQ(label->geometry().right() + 1 + 8, 300);
    edit->SetCaptionBold(false);
    EXPECT_FALSE(label->font().bold());
    // The caption may narrow when unbolded, yet its right edge must stay anchored eight pixels
    // left of the edit.
    EXPECT_EQ(label->geometry().right() + 1 + 8, 300);

    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    edit->hide();
    EXPECT_FALSE(label->isVisible());
}

TEST(WizardToolkitTest, LabeledEditMaskingCanBeSwitchedAndShowsACue) {
    QWidget page;
    auto* edit = new TLabeledEdit(&page);
    edit->SetCueText(u"heslo"_s);
    EXPECT_EQ(edit->placeholderText(), u"heslo"_s);
    edit->SetMasked(true);
    // Shown so that the key clicks reach the edit.
    page.show();
    QTest::keyClicks(edit, u"tajne"_s);
    EXPECT_EQ(edit->text(), u"tajne"_s);
    // Five typed characters appear as five asterisks while text() keeps the real value.
    EXPECT_EQ(edit->displayText(), u"*****"_s);
    edit->SetMasked(false);
    EXPECT_FALSE(edit->Masked());
    EXPECT_EQ(edit->displayText(), u"tajne"_s);
}

TEST(WizardToolkitTest, SpinnerPlaysItsOwnAnimationAtDoubleSpeed) {
    TSpinner spinner;
    QMovie* movie = spinner.Movie();
    ASSERT_TRUE(movie->isValid());
    EXPECT_EQ(movie->speed(), 200);
    EXPECT_GT(movie->frameCount(), 1);
    EXPECT_EQ(spinner.size(), QSize(32, 32));

    // Every frame decodes to 32x32 with transparent corners and a drawn ring.
    for (int frame = 0; frame < movie->frameCount(); ++frame) {
        ASSERT_TRUE(movie->jumpToFrame(frame));
        const QImage image = movie->currentImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // A transparent centre pixel means the drawing is a ring, not a filled disc.
        EXPECT_EQ(qAlpha(image.pixel(16, 16)), 0);
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        // More than 100 of the 1024 pixels must be non-transparent.
        EXPECT_GT(drawn, 100);
    }
    spinner.Start();
    EXPECT_EQ(movie->state(), QMovie::Running);
    spinner.Stop();
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
}

TEST(WizardToolkitTest, MakerLogoHasTheHeaderSize) {
    const QPixmap logo = MakerLogo();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(56, 35));
}
