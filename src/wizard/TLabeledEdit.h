#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

// An edit box with its caption on the left, 8 pixels away and vertically centred. The caption is
// a sibling label that follows the box (position, visibility, enabled state) and is its buddy, so
// the caption's "&" letter moves the focus into the box. Masking shows "*" for every character.
class TLabeledEdit final : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int LabelSpacing = 8;

    // The caption label is a child of the same parent, named after the box with "Label" added.
    explicit TLabeledEdit(QWidget* parent);
    ~TLabeledEdit() override;

    [[nodiscard]] QLabel* EditLabel() const noexcept { return fLabel; }
    [[nodiscard]] QString Caption() const;
    void SetCaption(const QString& caption);
    // Bold unless a control says otherwise.
    [[nodiscard]] bool CaptionBold() const;
    void SetCaptionBold(bool bold);

    [[nodiscard]] bool Masked() const noexcept { return echoMode() == QLineEdit::Password; }
    void SetMasked(bool masked);

    // The grey hint shown while the box is empty.
    void SetCueText(const QString& text) { setPlaceholderText(text); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PlaceLabel();

    QPointer<QLabel> fLabel;
};
