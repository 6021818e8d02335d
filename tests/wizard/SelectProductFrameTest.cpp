/*
 * Tests TWizardSelectProductFrame: the company header, the order of the products, how each row is
 * drawn, the selection colour, wheel scrolling and the checks made by Next. ProductPage owns the
 * frame and records each call to its selection callback. Products() and Company() turn short
 * records into the JSON that the Kapi types are built from. TRecordingEngine and TRecordingDevice
 * capture what the list's item delegate paints, and DrawRow gathers it into a TRowDrawing. This
 * lets the tests check text, positions and colours without reading pixels; only the selection test
 * samples the real widget's pixels.
 */
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TKapiCompany.h"
#include "TModalAnswer.h"
#include "TWizardSelectProductFrame.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the JSON object that the TKapiCompany constructor reads, with a fixed IC value.
YKapiCompany Company(const char* name = "Stavitelství Horák a syn s.r.o.") {
    TJsonValue object;
    object["Name"] = name;
    object["IC"] = "26194732";
    return PureNew<TKapiCompany>(object);
}

// One product for Products(); the defaults describe a valid subscription. A null releaseDate is
// written as a JSON null.
struct TProductRecord {
    const char* name;
    bool valid = true;
    const char* licenseNumber = "QVX-31-04827";
    const char* version = "2025.2.1.0";
    const char* releaseDate = "2025-06-16"; // null: none
    const char* subscriptionEnd = "2026-03-31";
};

// Builds a JSON array in the order given and passes it to TKapiProductList::Create, which the
// first test shows sorts the products.
YKapiProductList Products(std::initializer_list<TProductRecord> records) {
    TJsonValue array = TJsonValue::array();
    for (const TProductRecord& record : records) {
        TJsonValue product;
        product["Name"] = record.name;
        product["Version"] = record.version;
        product["ReleaseDate"] = record.releaseDate ? TJsonValue(record.releaseDate) : TJsonValue(nullptr);
        product["LicenseNumber"] = record.licenseNumber;
        product["SubscriptionEndDate"] = record.subscriptionEnd;
        product["SubscriptionValid"] = record.valid;
        array.push_back(product);
    }
    return TKapiProductList::Create(array);
}

struct TSelection {
    int calls = 0;
    YKapiProduct product;
};

// selection is declared before page, so it is built before the frame's callback can run and
// outlives the frame. The callback captures this and writes to selection.
class ProductPage {
public:
    ProductPage(YKapiProductList products, YKapiCompany company = Company())
        : page(std::move(company), std::move(products), [this](const YKapiProduct& product) {
            ++selection.calls;
            selection.product = product;
        }) {}

    [[nodiscard]] QListWidget* View() const { return page.findChild<QListWidget*>(u"ProductsView"_s); }
    // Reads the names from the frame's own product list, so it shows the order after sorting.
    [[nodiscard]] QStringList Names() const {
        QStringList names;
        for (const YKapiProduct& product : *page.Products())
            names.append(product->Name());
        return names;
    }
    // Waits until the window is active before Presented(), so the later checks on the list's focus
    // are meaningful.
    void ShowAndPresent() {
        page.show();
        page.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
        page.Presented();
    }
    // A click in the middle of a row.
    void ClickRow(int row) {
        QListWidget* view = View();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TSelection selection;
    TWizardSelectProductFrame page;
};

// Paints nothing: keeps the texts, fills and lines that a painter sends to it, with the pen,
// brush and font in use.
class TRecordingEngine final : public QPaintEngine {
public:
    // baseline is already mapped through the painter's transform; adding width, measured with
    // QFontMetricsF, gives the text's right edge.
    struct TText {
        QPointF baseline;
        QString text;
        QFont font;
        QColor color;
        qreal width;
    };
    struct TFill {
        QRectF rect;
        QColor color;
    };
    struct TLine {
        QLineF line;
        QColor color;
    };

    // Declaring every feature lets QPainter send primitives to this engine as they are.
    TRecordingEngine()
        : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Keeps only the pen, brush and transform, and each only when the painter marks it as changed;
    // the values in force at the time of drawing are the ones recorded.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen)
            fPen = state.pen();
        if (state.state() & DirtyBrush)
            fBrush = state.brush();
        if (state.state() & DirtyTransform)
            fTransform = state.transform();
    }
    // The colour recorded for text is the pen's colour.
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        texts.push_back({fTransform.map(point), item.text(), item.font(), fPen.color(),
                         QFontMetricsF(item.font()).horizontalAdvance(item.text())});
    }
    // Only rectangles drawn with a brush are recorded, so outlines drawn without a fill are left
    // out.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            if (fBrush.style() != Qt::NoBrush)
                fills.push_back({fTransform.mapRect(rects[i]), fBrush.color()});
    }
    // The integer overloads convert to the floating-point ones, so both kinds land in the same
    // vectors.
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i)
            drawRects(std::array{QRectF(rects[i])}.data(), 1);
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i)
            this->lines.push_back({fTransform.map(lines[i]), fPen.color()});
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i)
            drawLines(std::array{QLineF(lines[i])}.data(), 1);
    }
    // Pixmaps and polygons are accepted and dropped.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    [[nodiscard]] Type type() const override { return User; }

    std::vector<TText> texts;
    std::vector<TFill> fills;
    std::vector<TLine> lines;

private:
    QPen fPen;
    QBrush fBrush;
    QTransform fTransform;
};

// A device of a given size that draws through its own recording engine.
class TRecordingDevice final : public QPaintDevice {
public:
    explicit TRecordingDevice(QSize size)
        : fSize(size) {}
    // The engine is mutable because paintEngine() is const but has to return a writable engine.
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine; }
    mutable TRecordingEngine engine;

protected:
    // Reports a fixed 96 dpi, 32-bit depth and a device pixel ratio of 1; any other metric is 0.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return fSize.width();
        case PdmHeight:
            return fSize.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize fSize;
};

// What a row's delegate draws in a row of the list's width at the top of the device, with the
// list's font and colours.
struct TRowDrawing {
    std::vector<TRecordingEngine::TText> texts;
    std::vector<TRecordingEngine::TFill> fills;
    std::vector<TRecordingEngine::TLine> lines;
    QRect rect;

    // The pieces on one baseline, in drawing order, joined.
    [[nodiscard]] QString TextAround(qreal baselineY, qreal tolerance = 2) const {
        QString text;
        // Keeps the pieces whose baseline lies within tolerance pixels of baselineY, in the order
        // they were drawn.
        for (const auto& item : texts)
            if (std::abs(item.baseline.y() - baselineY) <= tolerance)
                text += item.text;
        return text;
    }
    // Matches a single drawn piece exactly and returns the first one; text split into pieces is
    // not found.
    [[nodiscard]] const TRecordingEngine::TText* Find(const QString& text) const {
        for (const auto& item : texts)
            if (item.text == text)
                return &item;
        return nullptr;
    }
};

// Paints one row with the list's delegate into a rectangle at (0, 0), as wide as the viewport and
// RowHeight tall, with the viewport's palette and the list's font.
TRowDrawing DrawRow(QListWidget& view, int row, bool selected = false) {
    const QRect rect(0, 0, view.viewport()->width(), TWizardSelectProductFrame::RowHeight);
    TRecordingDevice device(rect.size());
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.font = view.font();
    option.rect = rect;
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    {
        QPainter painter(&device);
        view.itemDelegate()->paint(&painter, option, view.model()->index(row, 0));
    }
    return {device.engine.texts, device.engine.fills, device.engine.lines, rect};
}

} // namespace

// The products are fed in mixed order; Next is enabled and the layout is checked down to the
// pixel.
TEST(SelectProductFrameTest, ShowsTheCompanyAndOffersValidProductsFirstInNaturalOrder) {
    ProductPage products(Products({
        {"Alfa", false, "A-1"},
        {"Program 10", true, "P-10"},
        {"Program 9", true, "P-9"},
        {"program 9", true, "P-0001"},
        {"Beta", false, "B-1"},
    }));
    TWizardSelectProductFrame& page = products.page;
    EXPECT_EQ(page.MainTitle(), u"Seznam programů"_s);
    EXPECT_EQ(page.SubTitle(), u"Vyberte program který chcete stáhnout"_s);
    EXPECT_TRUE(page.LinkCaption().isEmpty());
    EXPECT_EQ(page.Persistence(), fpPersistent);
    EXPECT_TRUE(page.ButtonNextEnabled());

    // Equal names (letter case aside): the shorter licence number first.
    EXPECT_EQ(products.Names(),
              QStringList({u"Program 9"_s, u"program 9"_s, u"Program 10"_s, u"Alfa"_s, u"Beta"_s}));
    EXPECT_EQ(page.Products()->Item(0)->LicenseNumber(), u"P-9"_s);
    EXPECT_EQ(products.View()->count(), 5);

    auto* name = page.findChild<QLabel*>(u"CompanyNameLabel"_s);
    auto* ic = page.findChild<QLabel*>(u"CompanyIcLabel"_s);
    EXPECT_EQ(name->text(), u"Stavitelství Horák a syn s.r.o."_s);
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(name->pos(), QPoint(18, 8));
    EXPECT_EQ(ic->text(), u"IČ: 26194732"_s);
    EXPECT_EQ(ic->geometry(), QRect(398, 8, 153, 15));
    EXPECT_TRUE(ic->alignment() & Qt::AlignRight);
    EXPECT_EQ(products.View()->geometry(), QRect(16, 32, 537, 313));
    EXPECT_FALSE(page.findChild<QLabel*>(u"EmptyInfo"_s)->isVisibleTo(&page));
}

// With no products, an explanation label covers the list and Next is disabled.
TEST(SelectProductFrameTest, ACompanyWithoutProductsIsExplainedAndNextIsDisabled) {
    ProductPage products(Products({}), Company("Pekárna Novák"));
    products.page.resize(570, 360);
    products.ShowAndPresent();
    auto* info = products.page.findChild<QLabel*>(u"EmptyInfo"_s);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->text(), u"Pekárna Novák aktuálně nemá předplaceny žádné programy."_s);
    EXPECT_EQ(info->geometry(), QRect(32, 176, 505, 41));
    // childAt at the label's centre returns the label, so it lies on top of the list.
    EXPECT_EQ(products.page.childAt(info->geometry().center()), info) << "in front of the list";
    EXPECT_FALSE(products.page.ButtonNextEnabled());

    // Stretched wider, the registration number and the explanation follow the right edge.
    products.page.resize(640, 360);
    EXPECT_EQ(products.page.findChild<QLabel*>(u"CompanyIcLabel"_s)->geometry(), QRect(468, 8, 153, 15));
    EXPECT_EQ(info->geometry(), QRect(32, 176, 575, 41));
}

// Each row is drawn in two lines: name and version on top, subscription and release date below,
// with 11 pixels of padding on the right.
TEST(SelectProductFrameTest, RowsAreDrawnInTwoLinesWithTheNameAsLiteralText) {
    ProductPage products(Products({
        {"Sklad <Plus> & Fakturace", true, "VSF-22-01187", "5.1.7.1234", "2025-05-05", "2026-03-31"},
        {"Docházka", false, "VDO-19-00736", "2023.4.2.0", nullptr, "2024-06-30"},
    }));
    products.page.resize(570, 360);
    products.page.show();
    QListWidget& view = *products.View();
    const QFontMetrics metrics(view.font());
    // The grey of the details: #808080 where that is readable, else as much darker as it must be
    // for a contrast of 4.5:1 on the list's white.
    const QColor detailGrey = TWizardSelectProductFrame::RowColours(view.palette(), true, false).details;
    // A neutral grey between 0x70 and 0x80 on each channel.
    EXPECT_TRUE(detailGrey.red() == detailGrey.green() && detailGrey.green() == detailGrey.blue());
    EXPECT_LE(detailGrey.red(), 0x80);
    EXPECT_GE(detailGrey.red(), 0x70) << "still a grey, lighter than the name";
    const QColor grayText = view.palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor windowText = view.palette().color(QPalette::Active, QPalette::WindowText);
    ASSERT_NE(grayText, detailGrey) << "the two greys must differ for this test";

    for (int row = 0; row < view.count(); ++row)
        EXPECT_EQ(view.visualRect(view.model()->index(row, 0)).height(), 57);

    const TRowDrawing valid = DrawRow(view, 0);
    const int right = valid.rect.width();
    // The upper baseline is 11 pixels of padding plus the ascent; the lower one lies a line height
    // plus 11 pixels above the foot of the 57-pixel row, plus the ascent.
    const int upperBaseline = 11 + metrics.ascent();
    const int lowerBaseline = 57 - metrics.height() - 11 + metrics.ascent();

    // The version "5.1.7.1234" is shown as "5.01.007": the last part is dropped and the second and
    // third parts are padded to two and three digits, just as "2023.4.2.0" becomes "2023.04.002".
    const auto* version = valid.Find(u"5.01.007"_s);
    ASSERT_NE(version, nullptr);
    EXPECT_NEAR(version->baseline.x() + version->width, right - 11, 1);
    EXPECT_EQ(version->baseline.y(), upperBaseline);
    EXPECT_EQ(version->color, detailGrey);

    // The name: literal, bold (no "Segoe UI Semibold" here) and dark, left at 10 pixels.
    QString name;
    qreal nameLeft = right;
    // Bold pieces in the upper half of the row are joined, because the name can be drawn in
    // several pieces; the leftmost piece gives the name's left edge.
    for (const auto& item : valid.texts)
        if (item.font.bold() && item.baseline.y() < 57 / 2) {
            name += item.text;
            nameLeft = std::min(nameLeft, item.baseline.x());
            EXPECT_EQ(item.color, windowText);
            EXPECT_EQ(item.font.pointSize(), view.font().pointSize());
        }
    EXPECT_EQ(name, u"Sklad <Plus> & Fakturace"_s);
    EXPECT_NEAR(nameLeft, 10, 1);

    // "2026-03-31" is shown as "31.3.2026", without leading zeros.
    const auto* subscription = valid.Find(u"předplatné do 31.3.2026 licence VSF-22-01187"_s);
    ASSERT_NE(subscription, nullptr);
    EXPECT_EQ(subscription->baseline, QPointF(11, lowerBaseline));
    EXPECT_EQ(subscription->color, detailGrey);
    const auto* release = valid.Find(u"5.5.2025"_s);
    ASSERT_NE(release, nullptr);
    EXPECT_NEAR(release->baseline.x() + release->width, right - 11, 1);
    EXPECT_EQ(release->baseline.y(), lowerBaseline);

    // An ended subscription is grey throughout; no release date, nothing at the bottom right.
    const TRowDrawing ended = DrawRow(view, 1);
    ASSERT_FALSE(ended.texts.empty());
    for (const auto& item : ended.texts)
        EXPECT_EQ(item.color, grayText) << item.text.toStdString();
    EXPECT_EQ(ended.TextAround(lowerBaseline), u"předplatné skončilo 30.6.2024 licence VDO-19-00736"_s);
    EXPECT_NE(ended.Find(u"2023.04.002"_s), nullptr);

    // Silver grid line at the row's foot; the selection colour only on a selected row.
    ASSERT_FALSE(valid.lines.empty());
    EXPECT_EQ(valid.lines.back().color, QColor(0xC0, 0xC0, 0xC0));
    // The grid line lies at y 56, the last pixel row of a row 57 pixels tall.
    EXPECT_EQ(valid.lines.back().line.y1(), 56);
    // An unselected row either has no fill or its first fill is not the selection colour.
    EXPECT_TRUE(valid.fills.empty() || valid.fills.front().color != QColor(0xCB, 0xDE, 0xFE));
    const TRowDrawing selected = DrawRow(view, 0, true);
    ASSERT_FALSE(selected.fills.empty());
    EXPECT_EQ(selected.fills.front().color, QColor(0xCB, 0xDE, 0xFE));
    EXPECT_EQ(selected.fills.front().rect, QRectF(valid.rect));
}

// The real widget on screen: the selection colour with and without the focus, and no focus frame.
TEST(SelectProductFrameTest, SelectionHasOneColourWithAndWithoutFocus) {
    // Samples the real widget: the selected row's background is the same colour whether or not the
    // list has the focus.
    ProductPage products(Products({{"Program A"}, {"Program B"}}));
    products.page.resize(570, 360);
    products.ShowAndPresent();
    QListWidget& view = *products.View();
    ASSERT_TRUE(view.hasFocus());
    products.ClickRow(1);
    const QRect rowRect = view.visualRect(view.model()->index(1, 0));
    // A point of the row's background between the two lines of text.
    const QPoint background = rowRect.topLeft() + QPoint(rowRect.width() / 2, 28);

    const QColor focused = view.viewport()->grab().toImage().pixelColor(background);
    EXPECT_EQ(focused, QColor(0xCB, 0xDE, 0xFE));
    // A new line edit, owned by the page, takes the focus away from the list.
    auto* other = new QLineEdit(&products.page);
    other->show();
    other->setFocus();
    ASSERT_FALSE(view.hasFocus());
    const QColor unfocused = view.viewport()->grab().toImage().pixelColor(background);
    EXPECT_EQ(unfocused, QColor(0xCB, 0xDE, 0xFE));
    // Moving one RowHeight up lands on row 0, which is not selected.
    const QColor unselected = view.viewport()->grab().toImage().pixelColor(
        background - QPoint(0, TWizardSelectProductFrame::RowHeight));
    EXPECT_NE(unselected, QColor(0xCB, 0xDE, 0xFE));
}

// Each 120-unit notch of the wheel scrolls by a third of a 57-pixel row, that is 19 pixels.
TEST(SelectProductFrameTest, WheelScrollsAThirdOfARowPerNotch) {
    const char* names[] = {"P01", "P02", "P03", "P04", "P05", "P06",
                           "P07", "P08", "P09", "P10", "P11", "P12"};
    ProductPage products(Products({{names[0]},
                                   {names[1]},
                                   {names[2]},
                                   {names[3]},
                                   {names[4]},
                                   {names[5]},
                                   {names[6]},
                                   {names[7]},
                                   {names[8]},
                                   {names[9]},
                                   {names[10]},
                                   {names[11]}}));
    products.page.resize(570, 360);
    products.ShowAndPresent();
    QListWidget& view = *products.View();
    QScrollBar* scrollBar = view.verticalScrollBar();
    // The maximum must be above 200 so that no case is limited by the ends of the range.
    ASSERT_GT(scrollBar->maximum(), 200);

    struct TCase {
        int delta;
        int startAt;
        int expected;
    };
    // Each case starts from its own scroll value. -120 gives 19 and -360 gives 57. -119 does not
    // move the list, because a partial notch counts for nothing. 120 or 239 from 100 moves one
    // notch up, to 81, and -240 moves two notches down, to 138. 60 leaves the value at 100.
    for (const TCase example :
         {TCase{-120, 0, 19}, TCase{-360, 0, 57}, TCase{-119, 0, 0}, TCase{120, 100, 81}, TCase{239, 100, 81},
          TCase{-240, 100, 138}, TCase{60, 100, 100}}) {
        SCOPED_TRACE(example.delta);
        scrollBar->setValue(example.startAt);
        const QPointF at(view.viewport()->rect().center());
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, example.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        EXPECT_EQ(scrollBar->value(), example.expected);
    }
}

// Next shows an information box instead of calling the selection callback when no row is current
// or the chosen product's subscription has ended.
TEST(SelectProductFrameTest, NextRefusesNoRowAndAnEndedSubscription) {
    ProductPage products(Products({
        {"Velmora Sklad", true, "VS-1"},
        {"Mzdy <A|B> & spol.", false, "VM-2", "2024.1.0.0", "2024-01-10", "2024-06-30"},
    }));
    products.page.resize(570, 360);
    products.ShowAndPresent();
    ASSERT_TRUE(products.View()->hasFocus());
    EXPECT_FALSE(products.View()->currentIndex().isValid());

    // Next, and the information dialog it shows when one is expected.
    const auto nextShowing = [&products](bool expected) {
        QString shown;
        TModalAnswer answer(
            [&](QWidget& dialog) {
                shown =
                    dialog.windowTitle() + u'\n' + dialog.findChild<THtmlLabel*>(u"MessageLabel"_s)->Html();
                PressButton(u"OK"_s)(dialog);
            },
            2000);
        if (!expected)
            answer.ExpectNone();
        products.page.ButtonNextClick();
        return shown;
    };

    EXPECT_EQ(
        nextShowing(true),
        u"Informace\n<b>Není vybrán žádný program</b><br>Musíte označit program který chcete stáhnout."_s);
    products.ClickRow(1);
    // The product name is HTML-escaped in the message: "<" becomes "&lt;", "|" becomes "&#124;"
    // and "&" becomes "&amp;".
    EXPECT_EQ(nextShowing(true),
              u"Informace\n<b>Předplatné skončilo</b><br>Program <font color=\"#0000A4\">Mzdy "
              u"&lt;A&#124;B&gt; &amp; spol.</font> nyní nemáte předplacen.<br>Předplatné "
              u"umožňující stahování aktualizací programu skončilo 30.6.2024."_s);
    // Neither refusal calls the selection callback.
    EXPECT_EQ(products.selection.calls, 0);

    // The keyboard reaches the first row from none.
    products.View()->setCurrentIndex({});
    products.View()->clearSelection();
    QTest::keyClick(products.View(), Qt::Key_Down);
    EXPECT_EQ(nextShowing(false), QString());
    // Next on the valid first row calls the selection callback exactly once, with that product.
    ASSERT_EQ(products.selection.calls, 1);
    EXPECT_EQ(products.selection.product->LicenseNumber(), u"VS-1"_s);
}
