#include "TWizardSelectProductFrame.h"

#include "KapiProductOrder.h"
#include "Pure.h"
#include "PureAssert.h"
#include "THtmlPainter.h"
#include "Wizard.h"
#include "WizardColours.h"
#include "WizardControls.h"
#include "WizardTexts.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kDetailGrey(0x80, 0x80, 0x80);
const QColor kSelectionColor(0xCB, 0xDE, 0xFE);
const QColor kGridLineColor(0xC0, 0xC0, 0xC0);
constexpr int kTextMargin = 11;
constexpr int kRowsPerWheelNotch = 3;
constexpr int kWheelNotch = 120;

// The role under which each row keeps its product.
constexpr int kProductRole = Qt::UserRole;

// "5.01.007": major, minor with two digits, release with three; the build is not shown.
QString VersionText(const YPureVersion& version) {
    return version->ToStringWithFormat(u"%d.%.2d.%.3d");
}

// Two lines per product: name and version above, subscription and release date below. A product
// whose subscription has ended is drawn in the grey of disabled text throughout.
class TProductRowDelegate final : public QStyledItemDelegate {
public:
    TProductRowDelegate(const QFont& nameFont, QObject* parent)
        : QStyledItemDelegate(parent)
        , fNameFont(nameFont) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), TWizardSelectProductFrame::RowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* product = static_cast<const TKapiProduct*>(index.data(kProductRole).value<void*>());
        if (!product)
            return;
        painter->save();
        const QRect row = option.rect;
        const bool valid = product->SubscriptionValid();
        const bool selected = option.state & QStyle::State_Selected;
        const auto colours = TWizardSelectProductFrame::RowColours(option.palette, valid, selected);
        // The same colour with and without the focus; no focus rectangle.
        if (selected)
            painter->fillRect(row, colours.background);
        painter->setPen(kGridLineColor);
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());

        const QColor detailColor = colours.details;
        const int left = row.left();
        const int top = row.top();
        const int right = row.left() + row.width();
        const int bottom = row.top() + row.height();

        // Version, top right; its left edge bounds the name.
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        const QString version = VersionText(product->Version());
        const int versionLeft = right - metrics.horizontalAdvance(version) - kTextMargin;
        painter->setPen(detailColor);
        DrawText(*painter, metrics, versionLeft, top + kTextMargin, version);

        // Name, top left, as literal text through the HTML painter; a name too long for its place
        // ends with "…" (the whole name is the row's tooltip).
        painter->setFont(fNameFont);
        painter->setPen(colours.name);
        const YHtmlPainter htmlPainter = PureNew<THtmlPainter>();
        htmlPainter->SetWordWrap(false);
        htmlPainter->SetLineSpacing(0);
        const QRect nameRect(QPoint(left + 10, top + kTextMargin), QPoint(versionLeft - 10 - 1, bottom - 1));
        htmlPainter->Paint(TextToHtml(ElidedName(product->Name(), nameRect.width())), nameRect, *painter);

        // Subscription, bottom left; release date, bottom right.
        painter->setFont(option.font);
        painter->setPen(detailColor);
        const QString subscription =
            FormatWithObjects(valid ? SubscriptionValidFormat : SubscriptionEndedFormat,
                              KapiDateText(product->SubscriptionEndDate()), product->LicenseNumber());
        const int lowerTop = bottom - metrics.height() - kTextMargin;
        DrawText(*painter, metrics, left + kTextMargin, lowerTop, subscription);
        if (product->ReleaseDate().HasValue()) {
            const QString releaseDate = KapiDateText(product->ReleaseDate().Value());
            DrawText(*painter, metrics, right - metrics.horizontalAdvance(releaseDate) - kTextMargin,
                     lowerTop, releaseDate);
        }
        painter->restore();
    }

    // The name as it fits the width in the name's font.
    [[nodiscard]] QString ElidedName(const QString& name, int width) const {
        const QFontMetrics metrics(fNameFont);
        // The HTML painter adds a pixel of its own on each side.
        return metrics.elidedText(name, Qt::ElideRight, std::max(0, width - 2));
    }

private:
    // The text's top left corner at (x, y).
    static void DrawText(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text) {
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    }

    QFont fNameFont;
};

} // namespace

TWizardSelectProductFrame::TWizardSelectProductFrame(const YKapiCompany& company,
                                                     const YKapiProductList& products,
                                                     TProductSelectionDone done, QWidget* parent)
    : TWizardFrame(SelectProductTitle, SelectProductSubTitle, fpPersistent, {}, {}, parent)
    , fOnDone(std::move(done))
    , fSegoeUISemiboldInstalled(QFontDatabase::families().contains(u"Segoe UI Semibold"_s))
    , fCompanyNameLabel(new QLabel(this))
    , fCompanyIcLabel(new QLabel(this))
    , fProductsView(new QListWidget(this))
    , fEmptyInfo(new QLabel(this)) {
    setObjectName(u"SelectProductFrame"_s);
    PURE_ASSERT(company);
    PURE_ASSERT(products);
    // The server's list may be frozen: the page keeps its own list in the offered order.
    fProducts = ProductsInOfferOrder(products);

    QFont boldFont = font();
    boldFont.setBold(true);
    Place(fCompanyNameLabel, u"CompanyNameLabel", {18, 8});
    fCompanyNameLabel->setTextFormat(Qt::PlainText);
    fCompanyNameLabel->setFont(boldFont);
    // A long name is shortened with "…" before it reaches the registration number.
    const int nameRoom = 398 - 8 - 18;
    const QString elidedName =
        fCompanyNameLabel->fontMetrics().elidedText(company->Name(), Qt::ElideRight, nameRoom);
    fCompanyNameLabel->setText(elidedName);
    if (elidedName != company->Name())
        fCompanyNameLabel->setToolTip(company->Name());
    fCompanyNameLabel->resize(fCompanyNameLabel->sizeHint());

    Place(fCompanyIcLabel, u"CompanyIcLabel", {398, 8, 153, 15});
    fCompanyIcLabel->setTextFormat(Qt::PlainText);
    fCompanyIcLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    fCompanyIcLabel->setText(FormatWithObjects(CompanyIcFormat, company->IC()));

    Place(fProductsView, u"ProductsView", {16, 32, 537, 313});
    fProductsView->setSelectionMode(QAbstractItemView::SingleSelection);
    fProductsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fProductsView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fProductsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fProductsView->setUniformItemSizes(true);
    fProductsView->setItemDelegate(new TProductRowDelegate(ProductNameFont(), fProductsView));
    fProductsView->viewport()->installEventFilter(this);
    for (int i = 0; i < fProducts->Count(); ++i) {
        auto* item = new QListWidgetItem(fProductsView);
        item->setData(kProductRole, QVariant::fromValue(static_cast<void*>(fProducts->Item(i).get())));
        const YKapiProduct& product = fProducts->Item(i);
        item->setData(Qt::AccessibleTextRole, RowText(product));
        item->setData(Qt::ToolTipRole, product->Name());
    }
    // No row is current until the user picks one (the view would make the first one current
    // when it gets the focus).
    fProductsView->setCurrentIndex({});

    Place(fEmptyInfo, u"EmptyInfo", {32, 176, 505, 41});
    fEmptyInfo->setAlignment(Qt::AlignCenter);
    fEmptyInfo->setWordWrap(true);
    fEmptyInfo->setTextFormat(Qt::PlainText);
    fEmptyInfo->setAutoFillBackground(true);
    fEmptyInfo->setBackgroundRole(QPalette::Window);
    QFont infoFont = font();
    infoFont.setFamily(u"Segoe UI"_s);
    fEmptyInfo->setFont(infoFont);
    QPalette infoPalette = fEmptyInfo->palette();
    // Grey, as dark as it must be to stay readable.
    infoPalette.setColor(
        QPalette::WindowText,
        ReadableColor(QColor(Qt::gray), infoPalette.color(QPalette::Active, QPalette::Window)));
    fEmptyInfo->setPalette(infoPalette);
    if (fProducts->Count() > 0) {
        fEmptyInfo->lower();
        fEmptyInfo->hide();
    } else {
        fEmptyInfo->setText(FormatWithObjects(NoProductsFormat, company->Name()));
        fEmptyInfo->raise();
        SetButtonNextEnabled(false);
    }
}

TWizardSelectProductFrame::TRowColours TWizardSelectProductFrame::RowColours(const QPalette& palette,
                                                                             bool valid, bool selected) {
    TRowColours colours;
    colours.background = selected ? kSelectionColor : palette.color(QPalette::Active, QPalette::Base);
    const QColor grayText = palette.color(QPalette::Disabled, QPalette::WindowText);
    colours.name = ReadableColor(valid ? palette.color(QPalette::Active, QPalette::WindowText) : grayText,
                                 colours.background);
    colours.details = ReadableColor(valid ? kDetailGrey : grayText, colours.background);
    return colours;
}

QString TWizardSelectProductFrame::RowText(const YKapiProduct& product) {
    const bool valid = product->SubscriptionValid();
    QStringList parts{product->Name(), VersionText(product->Version()),
                      FormatWithObjects(valid ? SubscriptionValidFormat : SubscriptionEndedFormat,
                                        KapiDateText(product->SubscriptionEndDate()),
                                        product->LicenseNumber())};
    if (product->ReleaseDate().HasValue())
        parts.append(KapiDateText(product->ReleaseDate().Value()));
    return parts.join(u", "_s);
}

QFont TWizardSelectProductFrame::ProductNameFont() const {
    QFont nameFont = font();
    if (fSegoeUISemiboldInstalled)
        nameFont.setFamily(u"Segoe UI Semibold"_s);
    else
        nameFont.setBold(true);
    return nameFont;
}

void TWizardSelectProductFrame::Presented() {
    FocusIfPossible(fProductsView);
}

QWidget* TWizardSelectProductFrame::FirstControl() const {
    return fProductsView;
}

YKapiProduct TWizardSelectProductFrame::FocusedProduct() const {
    const QModelIndex current = fProductsView->currentIndex();
    if (!current.isValid() || !fProductsView->selectionModel()->isSelected(current))
        return nullptr;
    return fProducts->Item(current.row());
}

void TWizardSelectProductFrame::ButtonNextClick() {
    const YKapiProduct product = FocusedProduct();
    if (!product) {
        ShowTitledInformation(NoProductSelected);
        return;
    }
    if (!product->SubscriptionValid()) {
        // The bar separates title and text: one inside the name is written as an entity.
        const QString name = HighlightedHtml(product->Name()).replace(u'|', u"&#124;"_s);
        ShowTitledInformation(
            FormatWithObjects(SubscriptionEndedMessage, name, KapiDateText(product->SubscriptionEndDate())));
        return;
    }
    if (fOnDone)
        fOnDone(product);
}

void TWizardSelectProductFrame::resizeEvent(QResizeEvent* event) {
    TWizardFrame::resizeEvent(event);
    const int widthChange = width() - DesignWidth;
    fCompanyIcLabel->move(398 + widthChange, fCompanyIcLabel->y());
    fEmptyInfo->resize(505 + widthChange, fEmptyInfo->height());
}

bool TWizardSelectProductFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fProductsView->viewport() && event->type() == QEvent::Wheel) {
        // A third of a row per notch; deltas below a whole notch scroll nothing.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / kWheelNotch;
        QScrollBar* scrollBar = fProductsView->verticalScrollBar();
        scrollBar->setValue(scrollBar->value() - notches * (RowHeight / kRowsPerWheelNotch));
        event->accept();
        return true;
    }
    return TWizardFrame::eventFilter(watched, event);
}
