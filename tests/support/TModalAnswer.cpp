/*
 * Watches, every few milliseconds, for a visible modal widget and hands the first one found to the
 * stored answer exactly once. It stops its timer the moment it finds one or runs out of polls.
 * Every outcome other than a dialog that was answered as expected is reported as a test failure: a
 * dialog that never came, a dialog that came when none was allowed, or an object destroyed before
 * anything was answered. PressButton builds the most common answer, which clicks a button by its
 * caption.
 */
#include "TModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The timeout is counted in polls of this length, so the default 10000 ms becomes 2000 polls.
constexpr int PollIntervalMs = 5;

// Drops every '&', so "&Save" and "Save" compare equal.
QString WithoutAccelerator(QString caption) {
    return caption.remove(u'&');
}

} // namespace

TModalAnswer::TModalAnswer(TAnswer answer, int timeoutMs)
    : fAnswer(std::move(answer))
    , fTimer(new QTimer(this))
    , fRemainingPolls(timeoutMs / PollIntervalMs) {
    fTimer->setInterval(PollIntervalMs);
    connect(fTimer, &QTimer::timeout, this, &TModalAnswer::Poll);
    fTimer->start();
}

TModalAnswer::~TModalAnswer() {
    if (!fAnswered && !fExpectNone)
        ADD_FAILURE() << "no modal dialog appeared to be answered";
}

void TModalAnswer::Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
        // The timer stops before the answer runs, so a nested event loop inside the answer cannot
        // poll again and hand over the same dialog twice.
        fTimer->stop();
        fAnswered = true;
        if (fExpectNone) {
            ADD_FAILURE() << "a modal dialog appeared where none was expected: "
                          << dialog->windowTitle().toStdString();
            dialog->hide();
            return;
        }
        fAnswer(*dialog);
        return;
    }
    // A timeout under 5 ms gives zero polls, so the first poll that finds no dialog ends the wait.
    if (--fRemainingPolls <= 0) {
        fTimer->stop();
        if (!fExpectNone) {
            fAnswered = true; // reported here, not again at destruction
            ADD_FAILURE() << "no modal dialog appeared in time";
        }
    }
}

TModalAnswer::TAnswer PressButton(const QString& caption) {
    // The caption is stripped once, when the answer is made, and not on every call.
    return [caption = WithoutAccelerator(caption)](QWidget& dialog) {
        // findChildren searches the whole widget tree, and only the first visible button with a
        // matching caption is clicked.
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && WithoutAccelerator(button->text()) == caption) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "the dialog has no button " << caption.toStdString();
        dialog.hide(); // ends a dialog's event loop even where closing is refused
    };
}
