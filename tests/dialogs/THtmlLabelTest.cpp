/*
 * Tests THtmlLabel's automatic sizing, ellipsis and link handling on a label that uses the
 * standard dialog font. The fixture swaps the desktop URL opener for one that records each
 * address, so clicked links are observed instead of opened. TearDown clears that opener again.
 */
#include "THtmlLabel.h"

#include "DialogsEnvironment.h"
#include "HtmlLabelTestSupport.h"
#include "QtPrinters.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LongText =
    u"Instalační soubory nebylo možné uložit do vybrané složky, zkontrolujte oprávnění"_s;

// Records the addresses handed to the desktop instead of opening them.
class THtmlLabelTest : public testing::Test {
protected:
    void SetUp() override {
        SetUrlOpener([this](const QUrl& url) { fOpened.append(url.toString()); });
        fLabel.setFont(StandardDialogFont());
    }
    void TearDown() override { SetUrlOpener({}); }

    QStringList fOpened;
    THtmlLabel fLabel;
};

} // namespace

// The modes are walked in order, and each step starts from the size the previous step left. asBoth
// takes TextSize exactly. asHeight keeps the 150-pixel width and grows in height by wrapping.
// asWidth keeps the height of 50 and widens to fit the bold text.
TEST_F(THtmlLabelTest, SizesItselfInEachAutomaticMode) {
    fLabel.SetHtml(LongText);
    const QSize natural = fLabel.TextSize();

    fLabel.SetAutoSize(THtmlAutoSize::asBoth);
    EXPECT_EQ(fLabel.size(), natural);

    fLabel.SetAutoSize(THtmlAutoSize::asNone);
    fLabel.resize(150, 10);
    fLabel.show(); // a hidden widget gets its resize events only when shown
    fLabel.SetAutoSize(THtmlAutoSize::asHeight);
    EXPECT_EQ(fLabel.width(), 150);
    EXPECT_GT(fLabel.height(), 2 * natural.height());
    // Re-measured when the width changes.
    fLabel.resize(natural.width(), fLabel.height());
    EXPECT_EQ(fLabel.height(), natural.height());

    fLabel.SetAutoSize(THtmlAutoSize::asWidth);
    fLabel.resize(10, 50);
    fLabel.SetHtml(u"<b>"_s + LongText + u"</b>"_s);
    EXPECT_GT(fLabel.width(), natural.width());
    EXPECT_EQ(fLabel.height(), 50);

    // Without automatic sizing a new text keeps the size the caller gave.
    fLabel.SetAutoSize(THtmlAutoSize::asNone);
    fLabel.resize(30, 20);
    fLabel.SetHtml(LongText);
    EXPECT_EQ(fLabel.size(), QSize(30, 20));
}

// With wrapping off and the ellipsis on, a 120-pixel width shows a prefix of the text plus one
// ellipsis character, and PlainText returns that cut text. At the full TextSize width the whole
// text comes back.
TEST_F(THtmlLabelTest, EllipsisCutsTheTextToTheWidth) {
    fLabel.SetHtml(u"<b>"_s + LongText + u"</b>"_s);
    fLabel.SetWordWrap(false);
    fLabel.SetEllipsis(true);
    fLabel.resize(120, 20);
    const QString shown = fLabel.PlainText();
    EXPECT_TRUE(shown.endsWith(u"…"_s)) << shown.toStdString();
    EXPECT_TRUE(LongText.startsWith(shown.chopped(1)));
    EXPECT_GT(shown.size(), 5);

    fLabel.resize(fLabel.TextSize().width(), 20);
    EXPECT_EQ(fLabel.PlainText(), LongText);
}

// Of the four links, the web and mail addresses reach the recorded opener, the closedlg target is
// emitted as AnchorClicked, and the file address produces neither. Each click point is found over
// the link's own text.
TEST_F(THtmlLabelTest, WebAndMailLinksGoToTheDesktopOtherTargetsToTheOwner) {
    fLabel.SetHtml(u"<a href=\"https://www.velmora.example/stazeni\">web</a> "
                   u"<a href=\"mailto:podpora@velmora.example\">pošta</a> "
                   u"<a href=\"closedlg:mrNo\">zavřít</a> "
                   u"<a href=\"file:///usr/bin/xterm\">soubor</a> text"_s);
    fLabel.SetAutoSize(THtmlAutoSize::asBoth);
    fLabel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fLabel));
    QSignalSpy anchors(&fLabel, &THtmlLabel::AnchorClicked);
    QSignalSpy clicks(&fLabel, &THtmlLabel::Clicked);

    for (const QString& target :
         {u"https://www.velmora.example/stazeni"_s, u"mailto:podpora@velmora.example"_s, u"closedlg:mrNo"_s,
          u"file:///usr/bin/xterm"_s})
        QTest::mouseClick(&fLabel, Qt::LeftButton, {}, PointOfAnchor(fLabel, target));

    // A file address could start a program: it is neither opened nor handed on.
    EXPECT_EQ(fOpened,
              QStringList({u"https://www.velmora.example/stazeni"_s, u"mailto:podpora@velmora.example"_s}));
    // Asserted first, so that at(0) is never read from an empty spy.
    ASSERT_EQ(anchors.count(), 1);
    EXPECT_EQ(anchors.at(0).at(0).toString(), u"closedlg:mrNo"_s);
    EXPECT_EQ(clicks.count(), 0);

    // Three pixels in from the right edge at mid-height lies over the trailing plain word, away
    // from every link, so only Clicked fires.
    QTest::mouseClick(&fLabel, Qt::LeftButton, {}, QPoint(fLabel.width() - 3, fLabel.height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(anchors.count(), 1);
}
