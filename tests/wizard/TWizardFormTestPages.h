#pragma once

#include "TWizardFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// What happened to the test pages and the coordinator, in order: "Name.Operation".
inline QStringList gEvents;

// A page that records what the window does with it and holds an edit box and a button of its
// own, like the real pages.
class TRecordingFrame : public TWizardFrame {
    Q_OBJECT
public:
    TRecordingFrame(QString name, TWizardFramePersistence persistence, const QString& nextCaption = {},
                    bool nextEnabled = true)
        : TWizardFrame(name + u" title"_s, name + u" subtitle"_s, persistence,
                       persistence == fpPersistent ? name + u" link"_s : QString(), nextCaption)
        , fName(std::move(name))
        , fEdit(new QLineEdit(this))
        , fButton(new QPushButton(u"Vybrat"_s, this)) {
        SetButtonNextEnabled(nextEnabled);
        fEdit->setObjectName(u"Edit"_s);
        fEdit->setGeometry(88, 230, 351, 23);
        fEdit->installEventFilter(this);
        fButton->setObjectName(u"Button"_s);
        fButton->setGeometry(440, 229, 56, 25);
        connect(fButton, &QPushButton::clicked, this, [this] { Record(u"Button"_s); });
    }
    ~TRecordingFrame() override { Record(u"Destroyed"_s); }

    void Presented() override { Record(u"Presented"_s); }
    void Canceled() override { Record(u"Canceled"_s); }
    void ButtonNextClick() override { Record(u"Next"_s); }
    void LinkClick() override { Record(u"Link"_s); }
    void ActivateDebugMode() override { Record(u"Debug"_s); }

    [[nodiscard]] QLineEdit* Edit() const { return fEdit; }
    [[nodiscard]] QPushButton* Button() const { return fButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The edit box itself: did the key reach the control after the window saw it?
        if (watched == fEdit && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_D || key == Qt::Key_L)
                Record(u"EditKey"_s);
        }
        return TWizardFrame::eventFilter(watched, event);
    }

private:
    void Record(const QString& what) const { gEvents.append(fName + u'.' + what); }

    QString fName;
    QLineEdit* fEdit;
    QPushButton* fButton;
};

class TOtherFrame final : public TRecordingFrame {
    Q_OBJECT
public:
    using TRecordingFrame::TRecordingFrame;
};

// A progress page whose work the user would lose: the window asks before it is stopped.
class TWorkFrame final : public TRecordingFrame {
    Q_OBJECT
public:
    explicit TWorkFrame(QString name)
        : TRecordingFrame(std::move(name), fpTransient) {}
    [[nodiscard]] QString StopQuestion() const override {
        return u"Přerušit stahování?|Soubory se ještě stahují."_s;
    }
};
