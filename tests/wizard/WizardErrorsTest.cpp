/*
 * Tests the shared message dialog behind ShowFriendlyError, ShowTitledInformation,
 * ShowTitledWarning and ShowEditWarning. Each test runs a show call inside ShowAndRecord, which
 * snapshots the open dialog into a TShown and then dismisses it. The test then compares the
 * snapshot's title, message HTML, details, width and buttons. It also checks that a message does
 * not inherit the details or width of an earlier one, and that focus moves to an edit box only
 * when that box can take it.
 */
#include "EPureException.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TModalAnswer.h"
#include "Wizard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every error built here has the same identifier and the title "Chyba komunikace". The tests vary
// only the solution text and the technical detail lines.
YKapiFriendlyError FriendlyError(const QString& solution, std::initializer_list<QString> details) {
    return PureNew<TKapiFriendlyError>(eiCommunicationError, u"Chyba komunikace"_s, solution,
                                       TPureStringList::CreateWithItems(details));
}

// What the shared dialog showed for one message, taken while it was open.
struct TShown {
    QString title;
    QString messageHtml;
    QString detailsTitle;
    QString details;
    // Set only when the details browser exists, so a missing details area can be told apart from
    // one with empty text.
    bool hasDetails = false;
    int width = 0;
    QStringList buttons;
};

// The TModalAnswer is created before show() because show() blocks in the dialog's modal loop. The
// callback runs while the dialog is open and reads its children by object name, leaving absent
// ones at their defaults. Clicking OKButton closes the dialog so that show() returns the filled
// TShown.
template <class Show>
TShown ShowAndRecord(Show show) {
    TShown shown;
    TModalAnswer answer([&](QWidget& widget) {
        shown.title = widget.windowTitle();
        if (auto* label = widget.findChild<THtmlLabel*>(u"MessageLabel"_s))
            shown.messageHtml = label->Html();
        if (auto* title = widget.findChild<THtmlLabel*>(u"DetailsLabel"_s))
            shown.detailsTitle = title->PlainText();
        if (auto* view = widget.findChild<QTextBrowser*>(u"DetailsWebBrowser"_s)) {
            shown.hasDetails = true;
            shown.details = view->toPlainText();
        }
        shown.width = widget.width();
        for (QPushButton* button : widget.findChildren<QPushButton*>())
            shown.buttons.append(button->text());
        widget.findChild<QPushButton*>(u"OKButton"_s)->click();
    });
    show();
    return shown;
}

} // namespace

TEST(WizardErrorsTest, FriendlyErrorSetsOffASolutionOfSeveralParagraphs) {
    const TShown one =
        ShowAndRecord([] { ShowFriendlyError(FriendlyError(u"Zkuste to později."_s, {u"x"_s})); });
    // A one-paragraph solution follows the bold title after a single break, and a friendly error
    // gets the 640-pixel width and only an OK button.
    EXPECT_EQ(one.messageHtml, u"<b>Chyba komunikace</b><br>Zkuste to později."_s);
    EXPECT_EQ(one.title, u"Důležité upozornění"_s);
    EXPECT_EQ(one.width, 640);
    EXPECT_EQ(one.buttons, QStringList({u"&OK"_s}));

    const TShown two = ShowAndRecord([] {
        ShowFriendlyError(FriendlyError(u"Server neodpovídá.<br><br>Zkuste to <b>později</b>."_s, {u"x"_s}));
    });
    // Because this solution already holds "<br>" breaks, the title is separated from it by
    // "<br><br>" rather than one "<br>".
    EXPECT_EQ(two.messageHtml,
              u"<b>Chyba komunikace</b><br><br>Server neodpovídá.<br><br>Zkuste to <b>později</b>."_s);
}

TEST(WizardErrorsTest, FriendlyErrorShowsTechnicalLinesLiterally) {
    const TShown shown = ShowAndRecord([] {
        ShowFriendlyError(
            FriendlyError(u"Zkuste to později."_s,
                          {u"HTTP 502 <Bad Gateway>"_s, u"Proxy: a & b"_s, u"Server: \"kelvo\""_s}));
    });
    ASSERT_TRUE(shown.hasDetails);
    EXPECT_EQ(shown.detailsTitle, u"Podrobnosti pro odborníky"_s);
    // The detail lines are joined with newlines and read back as plain text. The "<", "&" and
    // quotes therefore come back exactly as given, not interpreted as HTML.
    EXPECT_EQ(shown.details, u"HTTP 502 <Bad Gateway>\nProxy: a & b\nServer: \"kelvo\""_s);
}

TEST(WizardErrorsTest, NoDetailsAreaWithoutTechnicalDetails) {
    const TShown shown = ShowAndRecord([] { ShowFriendlyError(FriendlyError(u"Zkuste to později."_s, {})); });
    EXPECT_FALSE(shown.hasDetails);
    EXPECT_TRUE(shown.detailsTitle.isEmpty());
    EXPECT_EQ(shown.width, 640);
}

TEST(WizardErrorsTest, TitledMessagesTrimTheirPartsAndStartFromAResetDialog) {
    // A friendly error first, so that its details and width would show if anything carried over.
    ShowAndRecord([] { ShowFriendlyError(FriendlyError(u"Zkuste to později."_s, {u"x"_s})); });

    const TShown info =
        ShowAndRecord([] { ShowTitledInformation(u"  Hotovo |  Soubory jsou <b>uloženy</b>.  "_s); });
    // The surrounding spaces of both parts are trimmed, while the markup inside the text is kept.
    EXPECT_EQ(info.messageHtml, u"<b>Hotovo</b><br>Soubory jsou <b>uloženy</b>."_s);
    EXPECT_EQ(info.title, u"Informace"_s);
    EXPECT_FALSE(info.hasDetails);
    // A width under 640 and no details show that the friendly error's layout was reset.
    EXPECT_LT(info.width, 640);

    const TShown warning = ShowAndRecord([] { ShowTitledWarning(u"Pozor|Složka není prázdná."_s); });
    EXPECT_EQ(warning.title, u"Důležité upozornění"_s);
    EXPECT_EQ(warning.messageHtml, u"<b>Pozor</b><br>Složka není prázdná."_s);
}

TEST(WizardErrorsTest, ATitledTextNeedsExactlyOneBar) {
    // "Bez titulku" has no bar and "a|b|c" has two, so both break the one-bar rule.
    for (const QString& text : {u"Bez titulku"_s, u"a|b|c"_s}) {
        EXPECT_THROW(ShowTitledInformation(text), EPureAssertionFailed) << text.toStdString();
    }
    EXPECT_THROW(FocusIfPossible(nullptr), EPureAssertionFailed);
}

TEST(WizardErrorsTest, EditWarningLeavesTheFocusOnTheEditBox) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* userId = new QLineEdit(&page);
    auto* password = new QLineEdit(&page);
    layout->addWidget(userId);
    layout->addWidget(password);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    password->setFocus();
    ASSERT_EQ(page.focusWidget(), password);

    const TShown shown = ShowAndRecord([&] { ShowEditWarning(userId, u"Vyplňte uživatelské jméno."_s); });
    EXPECT_EQ(shown.messageHtml, u"Vyplňte uživatelské jméno."_s);
    EXPECT_EQ(shown.title, u"Důležité upozornění"_s);
    EXPECT_EQ(page.focusWidget(), userId);

    // A hidden box cannot take the focus: it stays where it was.
    password->setFocus();
    // A hidden box cannot receive focus, so ShowEditWarning must leave the focus on the password
    // box.
    userId->hide();
    ShowAndRecord([&] { ShowEditWarning(userId, u"Vyplňte uživatelské jméno."_s); });
    EXPECT_EQ(page.focusWidget(), password);
}
