#pragma once

#include "TProxyRouting.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TLabeledEdit;

// The connection settings: the system's proxy, no proxy, or a proxy the user enters. The dialog
// works on a copy of the routing; the caller reads ProxyRouting after exec() returned Accepted.
// OK validates the entered proxy and keeps the dialog open with a warning while it is wrong;
// Cancel, Esc and the close box leave without any check or change.
class TWizardProxyRoutingDialog final : public QDialog {
    Q_OBJECT

public:
    // The routing must not be null.
    explicit TWizardProxyRoutingDialog(const YProxyRouting& routing, QWidget* parent = nullptr);
    ~TWizardProxyRoutingDialog() override;

    [[nodiscard]] YProxyRouting ProxyRouting() const;

    void done(int result) override;

private:
    void UpdateControls();
    // Builds the routing of the selected kind; false (after a warning) when the input is wrong.
    [[nodiscard]] bool FormCloseQuery();

    YProxyRouting fProxyRouting;

    QGroupBox* fRoutingGroupBox;
    QRadioButton* fSystemRoutingRadioButton;
    QRadioButton* fDirectRoutingRadioButton;
    QRadioButton* fCustomRoutingRadioButton;
    TLabeledEdit* fHostEdit;
    TLabeledEdit* fPortEdit;
    QPushButton* fOkButton;
    QPushButton* fCancelButton;
};
