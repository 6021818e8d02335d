#pragma once

#include "TModalResultList.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTextBrowser;
class THtmlLabel;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};
inline constexpr int MsgDlgBtnCount = mbClose + 1;

// A set of button kinds.
class TMsgDlgButtons final {
public:
    constexpr TMsgDlgButtons() noexcept = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) noexcept {
        for (const TMsgDlgBtn button : buttons)
            fBits |= 1u << button;
    }
    [[nodiscard]] constexpr bool Contains(TMsgDlgBtn button) const noexcept { return fBits & (1u << button); }
    [[nodiscard]] int Count() const noexcept;
    friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) noexcept = default;

private:
    unsigned fBits = 0;
};

// The button's caption ("&Ano" ...) and result (mrYes ...; 0 for Help and Close, never shown).
[[nodiscard]] const QString& ButtonCaption(TMsgDlgBtn button);
[[nodiscard]] TModalResult ButtonResult(TMsgDlgBtn button);
// The window caption of a dialog type, empty for the custom type.
[[nodiscard]] QString DialogTypeCaption(TMsgDlgType type);
// A button's width for the text width of its caption.
[[nodiscard]] constexpr int ButtonWidthForText(int textWidth) noexcept {
    return textWidth > 50 ? textWidth + 25 : 75;
}

// The program's message box: a message in the small HTML beside the icon of its type, a centred
// row of Czech buttons, optionally a check box that remembers the answer under the dialog's name
// for as long as the dialog lives, and optionally a details area for long technical text. The
// dialog sizes itself from its parts; its controls are made for each showing and destroyed
// afterwards, and every showing ends with Reset, so no setting carries over to the next message.
class TMessageDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TMessageDialog(QWidget* parent = nullptr);
    ~TMessageDialog() override;

    // Back to the defaults: dialog font, automatic size, no texts, the information type, the
    // single button OK (the default one), no default name, default result 0. The remembered
    // answers stay.
    void Reset();

    [[nodiscard]] TMsgDlgType DialogType() const noexcept { return fDialogType; }
    void SetDialogType(TMsgDlgType type) noexcept { fDialogType = type; }
    [[nodiscard]] TMsgDlgButtons Buttons() const noexcept { return fButtons; }
    void SetButtons(TMsgDlgButtons buttons) noexcept { fButtons = buttons; }
    // The button that Enter presses and that has the focus at first; without one (or with one
    // that is not shown) the first button of the row.
    [[nodiscard]] std::optional<TMsgDlgBtn> DefaultButton() const noexcept { return fDefaultButton; }
    void SetDefaultButton(std::optional<TMsgDlgBtn> button) noexcept { fDefaultButton = button; }

    // Each text is set either as HTML or as plain text, which is shown literally (escaped, its
    // CR LF line breaks as line breaks). The message is beside the icon, the default text beside
    // the check box, the details and their title in the details area.
    [[nodiscard]] const QString& MessageText() const noexcept { return fMessageText; }
    void SetMessageText(const QString& text);
    [[nodiscard]] const QString& MessageHtml() const noexcept { return fMessageHtml; }
    void SetMessageHtml(const QString& html) { fMessageHtml = html; }
    [[nodiscard]] const QString& DefaultText() const noexcept { return fDefaultText; }
    void SetDefaultText(const QString& text);
    [[nodiscard]] const QString& DefaultHtml() const noexcept { return fDefaultHtml; }
    void SetDefaultHtml(const QString& html) { fDefaultHtml = html; }
    [[nodiscard]] const QString& DetailsText() const noexcept { return fDetailsText; }
    void SetDetailsText(const QString& text);
    [[nodiscard]] const QString& DetailsHtml() const noexcept { return fDetailsHtml; }
    void SetDetailsHtml(const QString& html) { fDetailsHtml = html; }
    [[nodiscard]] const QString& DetailsTitleText() const noexcept { return fDetailsTitleText; }
    void SetDetailsTitleText(const QString& text);
    [[nodiscard]] const QString& DetailsTitleHtml() const noexcept { return fDetailsTitleHtml; }
    void SetDetailsTitleHtml(const QString& html) { fDetailsTitleHtml = html; }

    // The dialog's width and height; 0 is automatic (and is what they read while automatic).
    [[nodiscard]] int Width() const noexcept { return fDefaultWidthEnabled ? 0 : fFixedWidth; }
    void SetWidth(int width) noexcept;
    [[nodiscard]] int Height() const noexcept { return fDefaultHeightEnabled ? 0 : fFixedHeight; }
    void SetHeight(int height) noexcept;
    // The height the last layout gave the details area.
    [[nodiscard]] int DetailsPlaceHeight() const noexcept { return fDetailsPlaceHeight; }

    // With a name, a ticked check box remembers the answer under it: DefaultResult 0 remembers any
    // answer, another value only that one. A remembered answer is returned without showing.
    [[nodiscard]] const QString& DefaultName() const noexcept { return fDefaultName; }
    void SetDefaultName(const QString& name) { fDefaultName = name; }
    [[nodiscard]] TModalResult DefaultResult() const noexcept { return fDefaultResult; }
    void SetDefaultResult(TModalResult result) noexcept { fDefaultResult = result; }
    [[nodiscard]] TModalResultList& DefaultResults() noexcept { return fDefaultResults; }

    // The dialog may be closed from its title bar: at most one button, or Cancel among them, or
    // two buttons of which one is Help.
    [[nodiscard]] bool Closable() const noexcept;

    TModalResult Execute(const QString& htmlMessage, TMsgDlgType type, TMsgDlgButtons buttons, int width = 0);
    TModalResult ExecuteDefault(const QString& htmlMessage, TMsgDlgType type, TMsgDlgButtons buttons,
                                const QString& defaultHtml, const QString& defaultName,
                                TModalResult defaultResult, int width = 0);
    // Lays the dialog out, shows it modally and returns the answer (see DefaultName).
    TModalResult ShowModal();

    // The page loaded into the details view for the details HTML.
    [[nodiscard]] QString DetailsPage() const;

public Q_SLOTS:
    // Closing from the title bar or with Alt+F4: the cancel result when closable, else nothing.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TPart {
        QRect rect;
        bool exists = false;
    };

    TPart BuildImage(int left, int top);
    TPart BuildMessage(int left, int top, int width, int height);
    TPart BuildDefaultCheckBox(int left, int top, int width);
    TPart BuildButtons(int left, int top);
    TPart BuildDetails(int left, int top, int width, int height);
    void LayOut();
    void ExposeToScreenReaders();
    void CentreOverMainWindow();
    void DestroyControls();
    // Of the buttons made for this showing: the default one.
    [[nodiscard]] QPushButton* DefaultButtonControl() const;
    void AnchorClicked(const QString& target);
    [[nodiscard]] int WorkAreaWidth() const;

    TMsgDlgType fDialogType = mtInformation;
    TMsgDlgButtons fButtons;
    std::optional<TMsgDlgBtn> fDefaultButton;
    QString fMessageText, fDefaultText, fDetailsText, fDetailsTitleText;
    QString fMessageHtml, fDefaultHtml, fDetailsHtml, fDetailsTitleHtml;
    int fDetailsPlaceHeight = 0;
    bool fDefaultWidthEnabled = true;
    bool fDefaultHeightEnabled = true;
    int fFixedWidth = 0;
    int fFixedHeight = 0;
    QString fDefaultName;
    TModalResult fDefaultResult = mrNone;
    TModalResultList fDefaultResults;

    // Made for one showing.
    QPointer<QLabel> fImage;
    QPointer<THtmlLabel> fMessageLabel;
    QPointer<THtmlLabel> fDefaultLabel;
    QPointer<THtmlLabel> fDetailsLabel;
    QPointer<QCheckBox> fDefaultCheckBox;
    std::vector<QPointer<QPushButton>> fButtonControls;
    QPointer<QPushButton> fCancelButton;
    QPointer<QTextBrowser> fDetailsWebBrowser;
    QPointer<QMenu> fDetailsPopupMenu;
};
