#pragma once

#include <functional>

#include <QString>
#include <QWidget>

enum TWizardFramePersistence {
    fpPersistent, // an input page: stays on the stack, disabled and hidden, so Back returns to it
    fpTransient,  // shows the progress of background work: removed as soon as the wizard moves on
};

class TWizardFrame;
// A page kind, such as &TServerLoginFrame::staticMetaObject; it matches its own class and every
// class derived from it.
using TWizardFrameClass = const QMetaObject*;

// The base of every wizard page. It holds what the window shows for the presented page in its
// header and footer, and the operations through which the window and the coordinator drive it.
// Every page class carries Q_OBJECT, so that its kind is known to IsKindOf.
class TWizardFrame : public QWidget {
    Q_OBJECT

public:
    using TUpdateFrameControls = std::function<void()>;

    static constexpr int DesignWidth = 570;
    static constexpr int DesignHeight = 360;

    // An empty Next caption is replaced by "&Další >".
    TWizardFrame(QString mainTitle, QString subTitle, TWizardFramePersistence persistence,
                 QString linkCaption, const QString& buttonNextCaption, QWidget* parent = nullptr);

    [[nodiscard]] const QString& MainTitle() const noexcept { return fMainTitle; }
    [[nodiscard]] const QString& SubTitle() const noexcept { return fSubTitle; }
    [[nodiscard]] TWizardFramePersistence Persistence() const noexcept { return fPersistence; }

    // The three settings the window follows while the page is presented: setting one calls
    // OnUpdateFrameControls when the window has assigned it.
    [[nodiscard]] const QString& LinkCaption() const noexcept { return fLinkCaption; }
    void SetLinkCaption(const QString& caption);
    [[nodiscard]] const QString& ButtonNextCaption() const noexcept { return fButtonNextCaption; }
    void SetButtonNextCaption(const QString& caption);
    [[nodiscard]] bool ButtonNextEnabled() const noexcept { return fButtonNextEnabled; }
    void SetButtonNextEnabled(bool enabled);

    [[nodiscard]] const TUpdateFrameControls& OnUpdateFrameControls() const noexcept {
        return fOnUpdateFrameControls;
    }
    void SetOnUpdateFrameControls(TUpdateFrameControls handler) {
        fOnUpdateFrameControls = std::move(handler);
    }

    [[nodiscard]] bool IsKindOf(TWizardFrameClass kind) const;

    // Called once, right after the page was pushed and the window took its titles and buttons.
    virtual void Presented() {}
    // The page leaves the stack by Back or removal, or the window closes on a transient page:
    // pages with background work cancel it here.
    virtual void Canceled() {}
    virtual void ButtonNextClick() {}
    virtual void LinkClick() {}
    // The wizard entered debug mode while the page is on the stack, or before it was pushed.
    virtual void ActivateDebugMode() {}

    // The control a user starts with whenever the page is presented (also after Back); null
    // leaves the focus on the page itself, where keys do nothing on their own.
    [[nodiscard]] virtual QWidget* FirstControl() const { return nullptr; }
    // What to ask ("title|text") before Storno, Esc or the close box end work that the user
    // would lose; empty where stopping loses nothing.
    [[nodiscard]] virtual QString StopQuestion() const { return {}; }

private:
    void UpdateFrameControls();

    QString fMainTitle;
    QString fSubTitle;
    TWizardFramePersistence fPersistence;
    QString fLinkCaption;
    QString fButtonNextCaption;
    bool fButtonNextEnabled = true;
    TUpdateFrameControls fOnUpdateFrameControls;
};
