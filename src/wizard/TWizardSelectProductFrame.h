#pragma once

#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

#include <QColor>

class QLabel;
class QPalette;
class QListWidget;

// The company and its licensed products, one owner-drawn row of two lines each (valid
// subscriptions first); Next hands the chosen product to the coordinator unless its
// subscription has ended.
class TWizardSelectProductFrame final : public TWizardFrame {
    Q_OBJECT

public:
    static constexpr int RowHeight = 57;

    // Company and products are required.
    TWizardSelectProductFrame(const YKapiCompany& company, const YKapiProductList& products,
                              TProductSelectionDone done, QWidget* parent = nullptr);

    // The products in the order of the rows.
    [[nodiscard]] const YKapiProductList& Products() const noexcept { return fProducts; }

    void Presented() override;
    void ButtonNextClick() override;
    [[nodiscard]] QWidget* FirstControl() const override;

    // The list's font for product names: "Segoe UI Semibold" when installed, else the page's font
    // in bold.
    [[nodiscard]] QFont ProductNameFont() const;

    // The colours a product's row is drawn in: every text readable on its ground, an ended
    // subscription's name in grey instead of the text colour.
    struct TRowColours {
        QColor background;
        QColor name;
        QColor details;
    };
    [[nodiscard]] static TRowColours RowColours(const QPalette& palette, bool valid, bool selected);
    // What a row says in words, for the screen reader: name, version, subscription and licence,
    // release date.
    [[nodiscard]] static QString RowText(const YKapiProduct& product);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The registration number and the explanation keep their distance to the right edge.
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] YKapiProduct FocusedProduct() const;

    YKapiProductList fProducts;
    TProductSelectionDone fOnDone;
    bool fSegoeUISemiboldInstalled;

    QLabel* fCompanyNameLabel;
    QLabel* fCompanyIcLabel;
    QListWidget* fProductsView;
    QLabel* fEmptyInfo;
};
