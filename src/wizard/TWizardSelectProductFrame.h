#pragma once

#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class QLabel;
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

    // The list's font for product names: "Segoe UI Semibold" when installed, else the page's font
    // in bold.
    [[nodiscard]] QFont ProductNameFont() const;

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
