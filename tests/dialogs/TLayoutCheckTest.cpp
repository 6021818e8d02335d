// The layout check that every page and dialog test relies on must itself catch the faults it
// names, or a clipped Czech caption would pass unnoticed.

#include "TLayoutCheck.h"

#include "THtmlLabel.h"

#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One fault: its name, which also names the generated test, a function that puts the faulty
// widgets into the root, and a substring the reported failure must contain.
struct TFaultCase {
    const char* name;
    std::function<void(QWidget& root)> build;
    const char* expectedMessage;
};

class LayoutCheckFaults : public testing::TestWithParam<TFaultCase> {};

// The 300×200 root is shown before the check. EXPECT_NONFATAL_FAILURE passes only if
// ExpectSoundLayout reports exactly one nonfatal failure whose message contains the expected text.
TEST_P(LayoutCheckFaults, IsReported) {
    QWidget root;
    root.resize(300, 200);
    GetParam().build(root);
    root.show();
    EXPECT_NONFATAL_FAILURE(ExpectSoundLayout(root), GetParam().expectedMessage);
}

// Each case breaks one rule with plain numbers. For example, a button at x 260 that is 80 wide
// ends at 340, past the 300-wide root. The two sibling buttons share x 60 to 89. The last lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutCheckFaults,
    testing::Values(
        TFaultCase{"ButtonCaptionCut",
                   [](QWidget& root) {
                       (new QPushButton(u"Uložit instalaci programu"_s, &root))->setGeometry(10, 10, 60, 25);
                   },
                   "the caption is cut"},
        TFaultCase{"CheckBoxCaptionCut",
                   [](QWidget& root) {
                       (new QCheckBox(u"Uložit přihlašovací údaje"_s, &root))->setGeometry(10, 10, 80, 20);
                   },
                   "the caption is cut"},
        TFaultCase{"LabelCutOnTheRight",
                   [](QWidget& root) {
                       (new QLabel(u"Přihlašovací jméno uživatele"_s, &root))->setGeometry(10, 10, 50, 20);
                   },
                   "cut on the right"},
        TFaultCase{"WrappedLabelTooShort",
                   [](QWidget& root) {
                       auto* label =
                           new QLabel(u"Zadejte jméno a heslo, které jste obdrželi od společnosti."_s, &root);
                       label->setWordWrap(true);
                       // At 80 pixels wide the sentence wraps into more lines than a height of 16
                       // pixels can hold.
                       label->setGeometry(10, 10, 80, 16);
                   },
                   "taller than the label"},
        TFaultCase{"HtmlLabelCut",
                   [](QWidget& root) {
                       auto* label = new THtmlLabel(&root);
                       label->SetHtml(u"<b>Nastavení připojení</b> k serveru"_s);
                       label->SetWordWrap(false);
                       // Wrapping is off and no ellipsis is set, so a width of 40 pixels cuts the
                       // HTML text instead of wrapping it.
                       label->setGeometry(10, 10, 40, 20);
                   },
                   "cut on the right"},
        TFaultCase{"ControlOutsideRoot",
                   [](QWidget& root) { (new QPushButton(u"Další"_s, &root))->setGeometry(260, 10, 80, 25); },
                   "lies outside"},
        TFaultCase{"SiblingsOverlap",
                   [](QWidget& root) {
                       (new QPushButton(u"Zpět"_s, &root))->setGeometry(10, 10, 80, 25);
                       (new QPushButton(u"Další"_s, &root))->setGeometry(60, 10, 80, 25);
                   },
                   "overlaps"}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.name; });

// Passes only if ExpectSoundLayout reports nothing. The Back and Next buttons overlap from x 60 to
// 109, but their names are given as an allowed pair. The too-small label is hidden. The HTML label
// is cut with an ellipsis.
TEST(LayoutCheck, SoundLayoutAndAllowedOverlapPass) {
    QWidget root;
    root.resize(300, 200);
    auto* back = new QPushButton(u"< &Zpět"_s, &root);
    back->setObjectName(u"ButtonBack"_s);
    back->setGeometry(10, 10, 100, 28);
    auto* next = new QPushButton(u"&Další >"_s, &root);
    next->setObjectName(u"ButtonNext"_s);
    next->setGeometry(60, 10, 100, 28);
    auto* hidden = new QLabel(u"Tento text se nevejde do tak malého místa"_s, &root);
    hidden->setGeometry(10, 50, 20, 10);
    hidden->hide();
    auto* cut = new THtmlLabel(&root);
    cut->SetHtml(u"Velmi dlouhý název produktu, který se zkrátí"_s);
    cut->SetWordWrap(false);
    cut->SetEllipsis(true);
    cut->setGeometry(10, 80, 60, 20);
    root.show();
    ExpectSoundLayout(root, {u"ButtonNext|ButtonBack"_s});
}

} // namespace
