/*
 * Tests the server and proxy login pages: what stored credentials put in the boxes, which box
 * Presented focuses, and what Next checks and hands over. Also covered are the edition box in
 * debug mode, the connection-settings link and ClearAndFocusPasswordEdit. KapiLoginPage and
 * ProxyLoginPage each own a page whose callbacks write into a report and a counter declared before
 * it. ShowAndPresent shows a page and puts the focus on the show-password box before presenting.
 * NextWithWarning presses Next under a TModalAnswer that records a warning's HTML and which box
 * has the focus afterwards.
 */
#include "PageControls.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "TModalAnswer.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page shown alone in a window of its own size, presented as the window would. The focus is
// on the "Zobrazit heslo" box before, so that what Presented focuses shows.
template <class Page>
void ShowAndPresent(Page& page) {
    page.show();
    // Activation and the exposure wait come before the focus is set, so focus changes take effect
    // in a live window.
    page.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    if (auto* show = page.template findChild<QCheckBox*>(u"ShowPasswordCheckBox"_s))
        show->setFocus();
    page.Presented();
}

// Presses Next; when a warning is expected, records it (its text and the box focused afterwards),
// else fails if one comes.
struct TWarning {
    QString text;
    QString focusedAfter;
};
// The answer copies the message's HTML and presses OK; when no warning is expected, ExpectNone
// turns any message into a failure.
TWarning NextWithWarning(TWizardFrame& page, bool expected) {
    TWarning warning;
    TModalAnswer answer(
        [&](QWidget& dialog) {
            if (auto* label = dialog.findChild<THtmlLabel*>(u"MessageLabel"_s))
                warning.text = label->Html();
            PressButton(u"OK"_s)(dialog);
        },
        2000);
    if (!expected)
        answer.ExpectNone();
    page.ButtonNextClick();
    // focusedAfter stays empty when nothing on the page has the focus.
    if (QWidget* focused = page.focusWidget())
        warning.focusedAfter = focused->objectName();
    return warning;
}

struct TKapiLoginReport {
    // calls counts sign-ins; the other fields keep the last values passed.
    int calls = 0;
    TKapiKelvo kelvo = ggCZ;
    YKapiAuthorization authorization;
    bool save = false;
};

class KapiLoginPage {
public:
    // report and connectionSetups are declared before page, so they exist before the page's
    // callbacks can use them and are destroyed after it.
    explicit KapiLoginPage(YKapiAuthorization stored = nullptr, bool save = false, TKapiKelvo kelvo = ggCZ)
        : page(
              kelvo, std::move(stored), save, [this] { ++connectionSetups; },
              [this](TKapiKelvo chosen, const YKapiAuthorization& authorization, bool saveAuthorization) {
                  ++report.calls;
                  report.kelvo = chosen;
                  report.authorization = authorization;
                  report.save = saveAuthorization;
              }) {}

    TKapiLoginReport report;
    int connectionSetups = 0;
    TWizardKapiLoginFrame page;
};

} // namespace

TEST(KapiLoginFrameTest, OpensWithTheStoredCredentialsAndHidesTheEditionBox) {
    KapiLoginPage stored(PureNew<TKapiAuthorization>(u"horak.ucetni"_s, u"Jarni-Tani-2025"_s), true, ggSK);
    TWizardKapiLoginFrame& page = stored.page;
    EXPECT_EQ(page.MainTitle(), u"Přihlašovací údaje"_s);
    EXPECT_EQ(page.SubTitle(), u"Vyplňte přihlašovací údaje pro stahování programů"_s);
    EXPECT_EQ(page.LinkCaption(), u"&Nastavení připojení"_s) << "with its accelerator";
    EXPECT_EQ(page.ButtonNextCaption(), u"&Další >"_s);
    EXPECT_EQ(page.Persistence(), fpPersistent);
    EXPECT_EQ(FindControl<TLabeledEdit>(page, u"UserIdEdit"_s)->text(), u"horak.ucetni"_s);
    EXPECT_EQ(FindControl<TLabeledEdit>(page, u"PasswordEdit"_s)->text(), u"Jarni-Tani-2025"_s);
    // The masked box shows one asterisk per character, 15 for the stored password.
    EXPECT_EQ(FindControl<TLabeledEdit>(page, u"PasswordEdit"_s)->displayText(), QString(15, u'*'));
    EXPECT_TRUE(FindControl<QCheckBox>(page, u"SaveAuthorizationCheckBox"_s)->isChecked());
    EXPECT_FALSE(FindControl<QCheckBox>(page, u"ShowPasswordCheckBox"_s)->isChecked());

    auto* kelvo = page.findChild<QComboBox*>(u"KelvoComboBox"_s);
    ASSERT_NE(kelvo, nullptr);
    EXPECT_FALSE(kelvo->isEditable());
    ASSERT_EQ(kelvo->count(), 2);
    EXPECT_EQ(kelvo->itemText(0), u"Kelvo CZ"_s);
    EXPECT_EQ(kelvo->itemText(1), u"Kelvo SK"_s);
    // Index 1 is the SK edition passed in.
    EXPECT_EQ(kelvo->currentIndex(), 1);
    ShowAndPresent(page);
    // Without debug mode, the edition box exists but stays hidden once the page is shown.
    EXPECT_FALSE(kelvo->isVisible());

    KapiLoginPage empty;
    EXPECT_TRUE(FindControl<TLabeledEdit>(empty.page, u"UserIdEdit"_s)->text().isEmpty());
    EXPECT_FALSE(FindControl<QCheckBox>(empty.page, u"SaveAuthorizationCheckBox"_s)->isChecked());
}

TEST(KapiLoginFrameTest, PresentedFocusesTheFirstEmptyBox) {
    struct TCase {
        QString userId;
        QString password;
        QString focused;
    };
    // With both boxes filled, the focus stays on the show-password box where ShowAndPresent put
    // it.
    for (const TCase& example :
         {TCase{u""_s, u""_s, u"UserIdEdit"_s}, TCase{u"novak"_s, u""_s, u"PasswordEdit"_s},
          TCase{u"novak"_s, u"heslo"_s, u"ShowPasswordCheckBox"_s}}) {
        SCOPED_TRACE(example.userId.toStdString() + "/" + example.password.toStdString());
        KapiLoginPage login(PureNew<TKapiAuthorization>(example.userId, example.password), true);
        ShowAndPresent(login.page);
        ASSERT_NE(login.page.focusWidget(), nullptr);
        EXPECT_EQ(login.page.focusWidget()->objectName(), example.focused);
    }
}

TEST(KapiLoginFrameTest, NextChecksBothBoxesAndHandsOverTrimmedCredentials) {
    struct TCase {
        QString userId;
        QString password;
        QString warning; // empty: signed in
        QString focused;
    };
    // Both boxes are trimmed before the check, so blanks count as empty. The user box is checked
    // first: a blank user with an empty password warns about the user. A valid pair is handed over
    // trimmed, with inner spaces kept.
    const TCase cases[] = {
        {u"   "_s, u"heslo"_s, u"Uživatelský identifikátor musí být vyplněn."_s, u"UserIdEdit"_s},
        {u"   "_s, u""_s, u"Uživatelský identifikátor musí být vyplněn."_s, u"UserIdEdit"_s},
        {u"novak"_s, u"    "_s, u"Heslo musí být vyplněno."_s, u"PasswordEdit"_s},
        {u"novak"_s, u""_s, u"Heslo musí být vyplněno."_s, u"PasswordEdit"_s},
        {u"  novak "_s, u"  Tajne heslo   "_s, u""_s, u""_s},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE(example.userId.toStdString() + "/" + example.password.toStdString());
        KapiLoginPage login;
        ShowAndPresent(login.page);
        TypeInto(FindControl<TLabeledEdit>(login.page, u"UserIdEdit"_s), example.userId);
        TypeInto(FindControl<TLabeledEdit>(login.page, u"PasswordEdit"_s), example.password);
        // The save box starts unticked on a page without stored credentials, so this click makes
        // report.save true.
        QTest::mouseClick(FindControl<QCheckBox>(login.page, u"SaveAuthorizationCheckBox"_s), Qt::LeftButton);
        // The focus elsewhere, so that the warning's focusing is what is seen.
        FindControl<QCheckBox>(login.page, u"SaveAuthorizationCheckBox"_s)->setFocus();

        const TWarning warning = NextWithWarning(login.page, !example.warning.isEmpty());
        if (example.warning.isEmpty()) {
            ASSERT_EQ(login.report.calls, 1);
            EXPECT_EQ(login.report.kelvo, ggCZ);
            EXPECT_EQ(login.report.authorization->UserId(), u"novak"_s);
            EXPECT_EQ(login.report.authorization->Password(), u"Tajne heslo"_s);
            EXPECT_TRUE(login.report.save);
        } else {
            EXPECT_EQ(warning.text, example.warning);
            EXPECT_EQ(warning.focusedAfter, example.focused);
            EXPECT_EQ(login.report.calls, 0);
        }
    }
}

TEST(KapiLoginFrameTest, DebugModeShowsTheEditionBoxEvenOnACoveredPage) {
    // The page is hidden under a cover in a parent window when debug mode is switched on, then
    // uncovered and shown again; the edition box must still become visible at its fixed place.
    KapiLoginPage login(PureNew<TKapiAuthorization>(u"novak"_s, u"heslo"_s));
    QWidget window;
    window.resize(570, 360);
    login.page.setParent(&window);
    auto* cover = new QWidget(&window);
    cover->resize(570, 360);
    window.show();
    login.page.hide(); // under the page that was pushed after it
    login.page.ActivateDebugMode();

    delete cover;
    login.page.show();
    auto* kelvo = login.page.findChild<QComboBox*>(u"KelvoComboBox"_s);
    EXPECT_TRUE(kelvo->isVisible());
    EXPECT_EQ(kelvo->geometry(), QRect(240, 142, 169, 23));

    // The edition chosen there is the one signed in to.
    kelvo->setFocus();
    // The down arrow moves from the CZ default at index 0 to SK.
    QTest::keyClick(kelvo, Qt::Key_Down);
    EXPECT_EQ(kelvo->currentText(), u"Kelvo SK"_s);
    login.page.ButtonNextClick();
    ASSERT_EQ(login.report.calls, 1);
    EXPECT_EQ(login.report.kelvo, ggSK);
    // window is destroyed before login and would otherwise delete the page as its child while
    // login still owns it.
    login.page.setParent(nullptr);
}

TEST(KapiLoginFrameTest, LinkOpensTheConnectionSettings) {
    // The link only calls the connection-settings callback and signs nothing in.
    KapiLoginPage login;
    login.page.LinkClick();
    EXPECT_EQ(login.connectionSetups, 1);
    EXPECT_EQ(login.report.calls, 0);
}

namespace {

struct TProxyLoginReport {
    int calls = 0;
    YProxyAuthorization authorization;
    bool save = false;
};

class ProxyLoginPage {
public:
    explicit ProxyLoginPage(YProxyAuthorization stored = nullptr, bool save = false)
        : page(
              std::move(stored), save, [this] { ++connectionSetups; },
              [this](const YProxyAuthorization& authorization, bool saveAuthorization) {
                  ++report.calls;
                  report.authorization = authorization;
                  report.save = saveAuthorization;
              }) {}

    TProxyLoginReport report;
    int connectionSetups = 0;
    TWizardProxyLoginFrame page;
};

} // namespace

TEST(ProxyLoginFrameTest, OpensWithTheStoredLoginAndFocusesTheFirstEmptyBox) {
    // The stored password is empty, so Presented focuses the password box; with nothing stored it
    // focuses the user name box.
    ProxyLoginPage stored(PureNew<TProxyAuthorization>(u"sklad"_s, u""_s), true);
    EXPECT_EQ(stored.page.MainTitle(), u"Přihlášení k proxy serveru"_s);
    EXPECT_EQ(stored.page.SubTitle(), u"Vyplňte přihlašovací údaje pro připojení k internetu"_s);
    EXPECT_EQ(stored.page.LinkCaption(), u"&Nastavení připojení"_s);
    EXPECT_EQ(FindControl<TLabeledEdit>(stored.page, u"UserNameEdit"_s)->text(), u"sklad"_s);
    EXPECT_TRUE(FindControl<TLabeledEdit>(stored.page, u"PasswordEdit"_s)->Masked());
    EXPECT_TRUE(FindControl<QCheckBox>(stored.page, u"SaveAuthorizationCheckBox"_s)->isChecked());
    ShowAndPresent(stored.page);
    ASSERT_NE(stored.page.focusWidget(), nullptr);
    EXPECT_EQ(stored.page.focusWidget()->objectName(), u"PasswordEdit"_s);

    ProxyLoginPage empty;
    EXPECT_FALSE(FindControl<QCheckBox>(empty.page, u"SaveAuthorizationCheckBox"_s)->isChecked());
    ShowAndPresent(empty.page);
    ASSERT_NE(empty.page.focusWidget(), nullptr);
    EXPECT_EQ(empty.page.focusWidget()->objectName(), u"UserNameEdit"_s);
    empty.page.LinkClick();
    EXPECT_EQ(empty.connectionSetups, 1);
}

TEST(ProxyLoginFrameTest, NextNeedsAUserNameButTakesThePasswordAsTyped) {
    struct TCase {
        QString userName;
        QString password;
        bool signedIn;
        QString expectedUserName;
    };
    // Only the user name is trimmed and required; the password goes over exactly as typed, even
    // empty or padded with spaces. The save box is not ticked here, so save stays false.
    const TCase cases[] = {
        {u"   "_s, u"heslo"_s, false, {}},
        {u" sklad  "_s, u""_s, true, u"sklad"_s},
        {u"sklad"_s, u"  dve slova "_s, true, u"sklad"_s},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE(example.userName.toStdString() + "/" + example.password.toStdString());
        ProxyLoginPage login;
        ShowAndPresent(login.page);
        TypeInto(FindControl<TLabeledEdit>(login.page, u"UserNameEdit"_s), example.userName);
        TypeInto(FindControl<TLabeledEdit>(login.page, u"PasswordEdit"_s), example.password);
        FindControl<QCheckBox>(login.page, u"ShowPasswordCheckBox"_s)->setFocus();

        const TWarning warning = NextWithWarning(login.page, !example.signedIn);
        if (example.signedIn) {
            ASSERT_EQ(login.report.calls, 1);
            EXPECT_EQ(login.report.authorization->UserName(), example.expectedUserName);
            EXPECT_EQ(login.report.authorization->Password(), example.password);
            EXPECT_FALSE(login.report.save);
        } else {
            EXPECT_EQ(warning.text, u"Uživatelské jméno musí být vyplněno."_s);
            EXPECT_EQ(warning.focusedAfter, u"UserNameEdit"_s);
            EXPECT_EQ(login.report.calls, 0);
        }
    }
}

// Both login pages after a rejected password: a password shown in clear stays for correction.
TEST(LoginPagesTest, ClearAndFocusPasswordEditKeepsAPasswordShownInClear) {
    // Both pages are tried with the password masked and shown in clear. Masked,
    // ClearAndFocusPasswordEdit empties the box and focuses it. Shown in clear, the text and the
    // focus stay as they were.
    for (const bool shown : {false, true}) {
        KapiLoginPage kapi(PureNew<TKapiAuthorization>(u"novak"_s, u"spatne"_s));
        ProxyLoginPage proxy(PureNew<TProxyAuthorization>(u"sklad"_s, u"spatne"_s));
        // Each page, taken as a TWizardFrame, is paired with a lambda that calls
        // ClearAndFocusPasswordEdit on its concrete type.
        const std::pair<TWizardFrame*, std::function<void()>> pages[] = {
            {&kapi.page, [&] { kapi.page.ClearAndFocusPasswordEdit(); }},
            {&proxy.page, [&] { proxy.page.ClearAndFocusPasswordEdit(); }},
        };
        for (const auto& [page, clearAndFocus] : pages) {
            SCOPED_TRACE(page->objectName().toStdString() + (shown ? " shown" : " masked"));
            ShowAndPresent(*page);
            TLabeledEdit* password = FindControl<TLabeledEdit>(*page, u"PasswordEdit"_s);
            QCheckBox* show = FindControl<QCheckBox>(*page, u"ShowPasswordCheckBox"_s);
            if (shown) {
                QTest::mouseClick(show, Qt::LeftButton);
                EXPECT_FALSE(password->Masked());
                EXPECT_EQ(password->displayText(), u"spatne"_s);
            }
            // The focus is moved to the show-password box first, so any focus change made by the
            // call can be seen.
            show->setFocus();
            clearAndFocus();
            if (shown) {
                EXPECT_EQ(password->text(), u"spatne"_s);
                EXPECT_EQ(page->focusWidget(), show);
            } else {
                EXPECT_TRUE(password->text().isEmpty());
                EXPECT_EQ(page->focusWidget(), password);
                EXPECT_TRUE(password->Masked());
            }
            // Unticking masks the password again.
            if (shown) {
                QTest::mouseClick(show, Qt::LeftButton);
                // Unticking masks the password again, one asterisk per character.
                EXPECT_EQ(password->displayText(), u"******"_s);
            }
        }
    }
}
