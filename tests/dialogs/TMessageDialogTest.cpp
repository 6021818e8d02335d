/*
 * Drives the real TMessageDialog modally. A TModalAnswer callback runs while the dialog is open,
 * looks up child widgets by object name, checks them, and then answers with a key, a click or a
 * close. ShowModal, Execute or ExecuteDefault then returns the result, which is compared. A single
 * dialog object is reused across the cases of a test, so each showing must leave no child widgets
 * behind and must put the buttons back to OK alone. The tests cover layout rules for the icon,
 * message, details and buttons, closing links, remembered default answers, the details view,
 * centring and fixed sizes.
 */
#include "TMessageDialog.h"

#include "DialogsEnvironment.h"
#include "EPureException.h"
#include "HtmlLabelTestSupport.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TModalAnswer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ShortMessage = u"Soubor byl uložen."_s;
const QString LongSentence =
    u"Instalační soubory nebylo možné uložit do vybrané složky, ujistěte se, že máte potřebná oprávnění pro "
    u"zápis do složky a že je na cílovém disku dostatek volného místa pro uložení všech instalačních souborů."_s;

// Looks a button up by its object name, such as OKButton or NoToAllButton. It returns null when
// that button was not created.
QPushButton* Button(QWidget& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

THtmlLabel* MessageLabel(QWidget& dialog) {
    return dialog.findChild<THtmlLabel*>(u"MessageLabel"_s);
}

// The widest the dialog may grow: 70% of the primary screen's available width, but never less than
// 700. A 1920-wide area gives 1344; a 900-wide one gives 630, raised to 700.
int ExpectedWidthLimit() {
    return std::max(700, static_cast<int>(std::lround(
                             QGuiApplication::primaryScreen()->availableGeometry().width() * 0.7)));
}

// One showing of the real dialog: what is set up, what the test checks and does while it is open,
// and the result it must give.
struct TLayoutCase {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    QString message;
    QString details;
    std::function<void(TMessageDialog&)> checkAndAnswer;
    TModalResult expected;
};

} // namespace

// The cases run in order on one dialog. Each callback checks the open dialog and then ends it with
// the answer the case expects.
TEST(TMessageDialogTest, LayoutRules) {
    const TLayoutCase cases[] = {
        {"OK only: default and cancel button, Enter gives OK",
         mtInformation,
         {mbOK},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) {
             // With OK alone exactly one button is created, and it is the default. The dialog
             // keeps its close box, and Return answers OK.
             QPushButton* ok = Button(dialog, "OKButton");
             ASSERT_NE(ok, nullptr);
             EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);
             EXPECT_TRUE(ok->isDefault());
             EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
             EXPECT_EQ(dialog.windowTitle(), u"Informace"_s);
             QTest::keyClick(&dialog, Qt::Key_Return);
         },
         mrOK},
        {"OK only: Esc gives OK",
         mtInformation,
         {mbOK},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
         mrOK},
        {"OK only: the close box gives Cancel",
         mtInformation,
         {mbOK},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) { dialog.close(); },
         mrCancel},
        {"Yes and No: not closable, Yes is default and left",
         mtConfirmation,
         {mbNo, mbYes},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) {
             QPushButton* yes = Button(dialog, "YesButton");
             QPushButton* no = Button(dialog, "NoButton");
             ASSERT_TRUE(yes && no);
             EXPECT_TRUE(yes->isDefault());
             EXPECT_FALSE(no->isDefault());
             EXPECT_EQ(yes->text(), u"&Ano"_s);
             EXPECT_EQ(no->text(), u"&Ne"_s);
             // Yes comes first, even though mbNo is listed first in the set. The buttons share one
             // row with a 10-pixel gap between them.
             EXPECT_EQ(no->x(), yes->x() + yes->width() + 10);
             EXPECT_EQ(yes->y(), no->y());
             // Without a Cancel button there is no close box.
             EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
             EXPECT_EQ(dialog.windowTitle(), u"Dotaz"_s);
             // close(), Alt+F4 and Esc all leave this dialog open, so only a button can end it.
             dialog.close();
             QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
             QTest::keyClick(&dialog, Qt::Key_Escape);
             EXPECT_TRUE(dialog.isVisible());
             no->click();
         },
         mrNo},
        {"Yes, No and Cancel: closable, Esc is Cancel",
         mtConfirmation,
         {mbYes, mbNo, mbCancel},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) {
             // Adding Cancel brings back the close box and makes Esc mean Cancel. Cancel sits to
             // the right of No.
             EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
             EXPECT_LT(Button(dialog, "NoButton")->x(), Button(dialog, "CancelButton")->x());
             QTest::keyClick(&dialog, Qt::Key_Escape);
         },
         mrCancel},
        {"an empty message: the icon and the buttons only",
         mtInformation,
         {mbOK},
         QString(),
         {},
         [](TMessageDialog& dialog) {
             const QLabel* image = dialog.findChild<QLabel*>(u"Image"_s);
             ASSERT_NE(image, nullptr);
             EXPECT_FALSE(image->pixmap().isNull());
             // The icon sits at the 15-pixel left margin and 13 pixels from the top, even when
             // there is no text.
             EXPECT_EQ(image->pos(), QPoint(15, 13));
             EXPECT_TRUE(MessageLabel(dialog)->PlainText().isEmpty());
             const QPushButton* ok = Button(dialog, "OKButton");
             // The buttons start below the icon, and the dialog is exactly one button wide plus
             // 15-pixel margins on both sides.
             EXPECT_GE(ok->y(), image->geometry().bottom());
             EXPECT_EQ(dialog.width(), ok->width() + 30);
             Button(dialog, "OKButton")->click();
         },
         mrOK},
        {"a wide message stops at the limit and wraps",
         mtWarning,
         {mbOK},
         LongSentence,
         {},
         [](TMessageDialog& dialog) {
             // The long sentence would be wider than the limit, so the dialog stops at
             // ExpectedWidthLimit and the label wraps the text over more than two lines.
             EXPECT_EQ(dialog.width(), ExpectedWidthLimit());
             const THtmlLabel* label = MessageLabel(dialog);
             // imgW is the icon width plus a 15-pixel gap. The label starts after the 15-pixel
             // margin and that gap, and ends 15 pixels from the right edge. A 32-pixel icon in a
             // 700-wide dialog would give the label x 62 and width 623.
             const int imgW = dialog.findChild<QLabel*>(u"Image"_s)->width() + 15;
             EXPECT_EQ(label->x(), imgW + 15);
             EXPECT_EQ(label->width(), dialog.width() - imgW - 30);
             EXPECT_GT(label->height(), 2 * QFontMetrics(label->font()).height());
             EXPECT_EQ(dialog.windowTitle(), u"Důležité upozornění"_s);
             Button(dialog, "OKButton")->click();
         },
         mrOK},
        {"details with a short message: 420 wide, the area 120 high",
         mtError,
         {mbOK},
         u"Chyba."_s,
         u"řádek 1\r\nřádek 2"_s,
         [](TMessageDialog& dialog) {
             // A short message with details gets a fixed width of 420 and a details area 120 high.
             // The view spans between the 15-pixel margins, so it is 390 wide.
             EXPECT_EQ(dialog.width(), 420);
             EXPECT_EQ(dialog.DetailsPlaceHeight(), 120);
             const QTextBrowser* view = dialog.findChild<QTextBrowser*>(u"DetailsWebBrowser"_s);
             ASSERT_NE(view, nullptr);
             EXPECT_EQ(view->x(), 15);
             EXPECT_EQ(view->width(), 420 - 30);
             // No details title was set, so no title label is created.
             EXPECT_EQ(dialog.findChild<THtmlLabel*>(u"DetailsLabel"_s), nullptr);
             // The view ends 18 pixels, 5 plus 13, above the top of the OK button.
             EXPECT_EQ(view->geometry().bottom() + 1, Button(dialog, "OKButton")->y() - 5 - 13);
             EXPECT_EQ(dialog.windowTitle(), u"Chyba"_s);
             Button(dialog, "OKButton")->click();
         },
         mrOK},
        {"captions set the button widths",
         mtCustom,
         {mbYesToAll, mbNoToAll, mbOK},
         ShortMessage,
         {},
         [](TMessageDialog& dialog) {
             // mtCustom shows no icon and leaves the title empty.
             EXPECT_EQ(dialog.findChild<QLabel*>(u"Image"_s), nullptr);
             EXPECT_TRUE(dialog.windowTitle().isEmpty());
             for (const char* name : {"YesToAllButton", "NoToAllButton", "OKButton"}) {
                 const QPushButton* button = Button(dialog, name);
                 // The caption is measured without its & accelerator marks, as it is drawn. Every
                 // height is 25.
                 const int textWidth =
                     dialog.fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
                 EXPECT_EQ(button->width(), ButtonWidthForText(textWidth)) << name;
                 EXPECT_EQ(button->height(), 25);
             }
             // OK comes first on the row, before the to-all buttons, although it is listed last in
             // the set.
             EXPECT_LT(Button(dialog, "OKButton")->x(), Button(dialog, "YesToAllButton")->x());
             EXPECT_LT(Button(dialog, "YesToAllButton")->x(), Button(dialog, "NoToAllButton")->x());
             // Centred row.
             const int left = Button(dialog, "OKButton")->x();
             // right is the gap after the last button. The row counts as centred when the left and
             // right gaps differ by at most one pixel, which leaves room for an odd remainder.
             const int right = dialog.width() - Button(dialog, "NoToAllButton")->geometry().right() - 1;
             EXPECT_LE(std::abs(left - right), 1);
             QTest::keyClick(&dialog, Qt::Key_Escape); // no cancel button: nothing
             EXPECT_TRUE(dialog.isVisible());
             Button(dialog, "NoToAllButton")->click();
         },
         mrNoToAll},
    };

    TMessageDialog dialog;
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TModalAnswer answer([&](QWidget&) { c.checkAndAnswer(dialog); });
        // TModalAnswer is set up first, and Reset runs before each case's settings, so earlier
        // settings do not carry over into this showing.
        dialog.Reset();
        dialog.SetMessageHtml(c.message);
        dialog.SetDialogType(c.type);
        dialog.SetButtons(c.buttons);
        dialog.SetDetailsText(c.details);
        EXPECT_EQ(dialog.ShowModal(), c.expected);
        // Nothing of a showing stays for the next one.
        EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
        // After every showing the buttons are back to OK alone, whatever the case had set.
        EXPECT_EQ(dialog.Buttons(), TMsgDlgButtons({mbOK}));
    }
}

// Captions up to 50 pixels get 75. Above that the width is the text plus 25, so 51 gives 76 and 60
// gives 85.
TEST(TMessageDialogTest, ButtonWidthFollowsTheCaptionBeyondFiftyPixels) {
    EXPECT_EQ(ButtonWidthForText(60), 85);
    EXPECT_EQ(ButtonWidthForText(40), 75);
    EXPECT_EQ(ButtonWidthForText(50), 75);
    EXPECT_EQ(ButtonWidthForText(51), 76);
}

// closedlg targets are matched regardless of case and surrounding spaces, as in CLOSEDLG:
// mryestoall. They name a result or give a number such as 42. An unknown name or mrNone leaves the
// dialog open; the test then clicks OK, so OK is the result expected.
TEST(TMessageDialogTest, ClosingLinksEndTheDialogWithTheirResult) {
    const struct {
        QString target;
        TModalResult expected;
    } cases[] = {{u"closedlg:mrNo"_s, mrNo},
                 {u"CLOSEDLG: mryestoall "_s, mrYesToAll},
                 {u"closedlg:42"_s, 42},
                 {u"closedlg:xyz"_s, mrNone},
                 {u"closedlg:mrNone"_s, mrNone}};
    TMessageDialog dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        TModalAnswer answer([&](QWidget&) {
            THtmlLabel* label = MessageLabel(dialog);
            QTest::mouseClick(label, Qt::LeftButton, {}, PointOfAnchor(*label, c.target));
            if (c.expected == mrNone) {
                EXPECT_TRUE(dialog.isVisible());
                Button(dialog, "OKButton")->click();
            }
        });
        const TModalResult result = dialog.Execute(u"Klikněte <a href=\""_s + c.target + u"\">sem</a>."_s,
                                                   mtConfirmation, {mbOK, mbYes, mbNo});
        // An open dialog answered with OK returns mrOK, which is why mrNone cases expect mrOK.
        EXPECT_EQ(result, c.expected == mrNone ? mrOK : c.expected);
    }
}

// With the box ticked and Yes given, the answer is stored under the dialog name Overwrite, even
// with mrNone passed as the last argument.
TEST(TMessageDialogTest, ATickedAnswerIsRememberedUnderTheDialogName) {
    TMessageDialog dialog;
    const QString question = u"Přepsat soubor?"_s;
    {
        TModalAnswer answer([&](QWidget&) {
            auto* check = dialog.findChild<QCheckBox*>(u"DefaultCheckBox"_s);
            auto* label = dialog.findChild<THtmlLabel*>(u"DefaultLabel"_s);
            ASSERT_TRUE(check && label);
            // The caption label begins 5 pixels to the right of the check box.
            EXPECT_EQ(label->x(), check->geometry().right() + 1 + 5);
            // A click on the text ticks the box.
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
            EXPECT_TRUE(check->isChecked());
            Button(dialog, "YesButton")->click();
        });
        EXPECT_EQ(dialog.ExecuteDefault(question, mtConfirmation, {mbYes, mbNo}, u"Příště se již neptat"_s,
                                        u"Overwrite"_s, mrNone),
                  mrYes);
    }
    EXPECT_EQ(dialog.DefaultResults().Result(u"Overwrite"_s), mrYes);
    {
        TModalAnswer none([](QWidget&) {});
        // The second call with the same name must return the stored Yes without showing a dialog
        // at all.
        none.ExpectNone();
        EXPECT_EQ(dialog.ExecuteDefault(question, mtConfirmation, {mbYes, mbNo}, u"Příště se již neptat"_s,
                                        u"Overwrite"_s, mrNone),
                  mrYes);
    }
    // Only the answer named as the default result is remembered.
    {
        TModalAnswer answer([&](QWidget&) {
            dialog.findChild<QCheckBox*>(u"DefaultCheckBox"_s)->setChecked(true);
            Button(dialog, "NoButton")->click();
        });
        EXPECT_EQ(dialog.ExecuteDefault(question, mtConfirmation, {mbYes, mbNo}, u"Příště se již neptat"_s,
                                        u"Delete"_s, mrYes),
                  mrNo);
    }
    // For Delete the named result is mrYes, so a ticked No is not stored, and the lookup gives
    // mrNone.
    EXPECT_EQ(dialog.DefaultResults().Result(u"Delete"_s), mrNone);
}

// A check box caption without a dialog name must raise EPureAssertionFailed carrying this message.
// Reaching ADD_FAILURE means nothing was raised.
TEST(TMessageDialogTest, ACheckBoxWithoutDialogNameIsAProgrammingError) {
    TMessageDialog dialog;
    TPressOnNextModal press(u"OK"_s);
    try {
        dialog.ExecuteDefault(ShortMessage, mtInformation, {mbOK}, u"Příště nezobrazovat"_s, QString(),
                              mrNone);
        ADD_FAILURE() << "no assertion";
    } catch (const EPureAssertionFailed& error) {
        EXPECT_TRUE(error.Message().contains(u"Dialog name for default result missing."_s))
            << error.Message().toStdString();
    }
    // Even after the assertion, no child widgets are left behind.
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
}

// The title keeps its angle brackets as text, and the details stay literal in a read-only view.
// Select All and then Copy from its two-item menu put the text on the clipboard with the CRLF
// turned into one newline.
TEST(TMessageDialogTest, DetailsViewShowsTheTextLiterallyWithItsOwnMenu) {
    TMessageDialog dialog;
    dialog.SetMessageText(ShortMessage);
    dialog.SetDetailsTitleText(u"Podrobnosti <pro> odborníky"_s);
    dialog.SetDetailsText(u"a < b & \"c\"\r\nřádek 2"_s);
    TModalAnswer answer([&](QWidget&) {
        auto* title = dialog.findChild<THtmlLabel*>(u"DetailsLabel"_s);
        auto* view = dialog.findChild<QTextBrowser*>(u"DetailsWebBrowser"_s);
        ASSERT_TRUE(title && view);
        EXPECT_EQ(title->PlainText(), u"Podrobnosti <pro> odborníky"_s);
        EXPECT_GT(view->y(), title->geometry().bottom()); // the title is not covered
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu);
        auto* menu = dialog.findChild<QMenu*>(u"DetailsPopupMenu"_s);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), u"Vybr&at vše"_s);
        EXPECT_EQ(menu->actions()[1]->text(), u"&Kopírovat"_s);
        menu->actions()[0]->trigger();
        menu->actions()[1]->trigger();
        Button(dialog, "OKButton")->click();
    });
    dialog.ShowModal();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"a < b & \"c\"\nřádek 2"_s);
}

// The dialog's frame centre must land within 3 pixels of the main window's.
TEST(TMessageDialogTest, CentredOverTheMainWindow) {
    QWidget main;
    main.setGeometry(40, 30, 500, 400);
    main.show();
    SetApplicationMainWindow(&main);
    TMessageDialog dialog;
    TModalAnswer answer([&](QWidget&) {
        const QPointF offset =
            QRectF(dialog.frameGeometry()).center() - QRectF(main.frameGeometry()).center();
        // The window frame is not known before the dialog is shown.
        EXPECT_LE(std::abs(offset.x()), 3);
        EXPECT_LE(std::abs(offset.y()), 3);
        Button(dialog, "OKButton")->click();
    });
    dialog.Execute(ShortMessage, mtInformation, {mbOK});
    // The registered main window is cleared before main goes out of scope.
    SetApplicationMainWindow(nullptr);
}

// A width and height set before showing give exactly 500×300 despite the long message. Both fall
// back to 0 once the showing ends, so they hold for one showing only.
TEST(TMessageDialogTest, FixedSizesAndTypes) {
    TMessageDialog dialog;
    dialog.SetWidth(500);
    EXPECT_EQ(dialog.Width(), 500);
    dialog.SetHeight(300);
    TModalAnswer answer([&](QWidget&) {
        EXPECT_EQ(dialog.size(), QSize(500, 300));
        Button(dialog, "OKButton")->click();
    });
    dialog.SetMessageHtml(LongSentence);
    dialog.ShowModal();
    EXPECT_EQ(dialog.Width(), 0);
    EXPECT_EQ(dialog.Height(), 0);
}
