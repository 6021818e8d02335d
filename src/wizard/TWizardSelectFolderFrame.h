#pragma once

#include "TWizardFrame.h"
#include "WizardPageCallbacks.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class THtmlLabel;

// Where to save the installation: a new folder on the desktop named after the product, or a
// folder the user types or picks. The page checks only the form of a typed path; whether the
// folder is empty is checked by the saving, whose error brings the user back here.
class TWizardSelectFolderFrame final : public TWizardFrame {
    Q_OBJECT

public:
    // The product is required; the desktop folder's name is fixed here (UniqueFolderName on the
    // desktop).
    TWizardSelectFolderFrame(const YKapiProduct& product, TWizardSelectFolderDone done,
                             QWidget* parent = nullptr);

    void ButtonNextClick() override;
    // The chosen option, so that the arrow keys change the choice.
    [[nodiscard]] QWidget* FirstControl() const override;

    [[nodiscard]] const QString& DesktopFolderName() const noexcept { return fDesktopFolderName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateControls();
    void SelectDesktopFolder();
    void SelectCustomFolder();
    void CustomFolderSelectButtonClick();

    const TWizardSelectFolderDone fOnDone;
    const QString fDesktopFolderName;

    QRadioButton* fDesktopFolderRadioButton;
    QLabel* fDesktopFolderDescriptionLabel;
    THtmlLabel* fDesktopFolderNameLabel;
    QRadioButton* fCustomFolderRadioButton;
    QLabel* fCustomFolderDescriptionLabel;
    QLineEdit* fCustomFolderEdit;
    QPushButton* fCustomFolderSelectButton;
};
