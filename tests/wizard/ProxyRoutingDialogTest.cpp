/*
 * Tests TWizardProxyRoutingDialog by driving its radio buttons, host and port boxes and OK and
 * Cancel buttons with QTest clicks and key presses. Each test builds the dialog from a
 * YProxyRouting of one kind (system, direct, or custom with host and port). The tests check the
 * state the dialog opens in, the checks it makes when OK is pressed, and what ProxyRouting()
 * returns afterwards. Modal windows, whether the warning box or the dialog run with exec(), are
 * handled by TModalAnswer callbacks that act on the shown widget. Where no modal window should
 * appear, the test calls ExpectNone().
 */
#include "PageControls.h"
#include "Pure.h"
#include "QtPrinters.h"
#include "THtmlLabel.h"
#include "TLabeledEdit.h"
#include "TModalAnswer.h"
#include "TProxyCustomRouting.h"
#include "TProxyDirectRouting.h"
#include "TProxySystemRouting.h"
#include "TWizardProxyRoutingDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a custom routing from a host and a port, so each test can start from a routing whose
// boxes hold known text.
YProxyRouting Custom(const QString& host, int port) {
    return PureNew<TProxyCustomRouting>(host, port);
}

} // namespace

// Starts from a custom routing and checks the title, the exact 385x201 size, the group title, the
// checked radio button and the filled, enabled boxes. It then checks how the boxes follow the
// other two kinds.
TEST(ProxyRoutingDialogTest, OpensOnTheKindOfTheRoutingWithTheBoxesOnlyForACustomOne) {
    TWizardProxyRoutingDialog custom(Custom(u"proxy.firma.cz"_s, 3128));
    EXPECT_EQ(custom.windowTitle(), u"Nastavení připojení"_s);
    // An exact pixel size, so any change to the dialog's layout fails this check.
    EXPECT_EQ(custom.size(), QSize(385, 201));
    EXPECT_EQ(custom.findChild<QGroupBox*>(u"RoutingGroupBox"_s)->title(), u" Nastavení serveru proxy "_s);
    EXPECT_EQ(FindControl<QRadioButton>(custom, u"SystemRoutingRadioButton"_s)->text(),
              u"Převzít nastavení serveru proxy ze systému (doporučeno)"_s);
    EXPECT_TRUE(FindControl<QRadioButton>(custom, u"CustomRoutingRadioButton"_s)->isChecked());
    TLabeledEdit* host = FindControl<TLabeledEdit>(custom, u"HostEdit"_s);
    TLabeledEdit* port = FindControl<TLabeledEdit>(custom, u"PortEdit"_s);
    EXPECT_EQ(host->text(), u"proxy.firma.cz"_s);
    EXPECT_EQ(port->text(), u"3128"_s);
    EXPECT_TRUE(host->isEnabled());
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(custom.findChild<QPushButton*>(u"OkButton"_s)->isDefault());

    // Another kind disables the boxes but keeps what they hold.
    custom.show();
    QTest::mouseClick(FindControl<QRadioButton>(custom, u"DirectRoutingRadioButton"_s), Qt::LeftButton);
    EXPECT_FALSE(host->isEnabled());
    EXPECT_FALSE(port->isEnabled());
    // The caption of the labeled edit is disabled together with its box.
    EXPECT_FALSE(host->EditLabel()->isEnabled());
    EXPECT_EQ(host->text(), u"proxy.firma.cz"_s);
    QTest::mouseClick(FindControl<QRadioButton>(custom, u"CustomRoutingRadioButton"_s), Qt::LeftButton);
    EXPECT_TRUE(port->isEnabled());

    // A system or direct routing opens with its own radio button checked and the boxes disabled; a
    // system routing leaves the host box empty.
    TWizardProxyRoutingDialog system(PureNew<TProxySystemRouting>());
    EXPECT_TRUE(FindControl<QRadioButton>(system, u"SystemRoutingRadioButton"_s)->isChecked());
    EXPECT_FALSE(FindControl<TLabeledEdit>(system, u"HostEdit"_s)->isEnabled());
    EXPECT_TRUE(FindControl<TLabeledEdit>(system, u"HostEdit"_s)->text().isEmpty());
    TWizardProxyRoutingDialog direct(PureNew<TProxyDirectRouting>());
    EXPECT_TRUE(FindControl<QRadioButton>(direct, u"DirectRoutingRadioButton"_s)->isChecked());
    EXPECT_FALSE(FindControl<TLabeledEdit>(direct, u"PortEdit"_s)->isEnabled());
}

// OK on an entered proxy: wrong input keeps the dialog open with a warning and the focus on the
// box to correct; good input becomes the dialog's routing.
TEST(ProxyRoutingDialogTest, OkChecksTheEnteredProxyWithTheProxyRules) {
    // focused holds the objectName of the widget that must have the focus after a rejected OK.
    struct TCase {
        QString host;
        QString port;
        QString warning; // empty: accepted
        QString focused;
    };
    const QString hostMissing = u"Adresa (nebo URL) proxy serveru musí být vyplněna."_s;
    const QString hostInvalid = u"Adresa (nebo URL) proxy serveru není vyplněna správně."_s;
    const QString portMissing = u"Port proxy serveru musí být vyplněn."_s;
    const QString portInvalid = u"Port proxy serveru není vyplněn správně."_s;
    const TCase cases[] = {
        {u""_s, u"8080"_s, hostMissing, u"HostEdit"_s},
        {u"   "_s, u"8080"_s, hostMissing, u"HostEdit"_s},
        {u"256.1.1.1"_s, u"8080"_s, hostInvalid, u"HostEdit"_s},
        {u"http://proxy"_s, u"8080"_s, hostInvalid, u"HostEdit"_s},
        {u"proxy.firma.cz"_s, u""_s, portMissing, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"   "_s, portMissing, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"0"_s, portInvalid, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"65536"_s, portInvalid, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"80a"_s, portInvalid, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"-1"_s, portInvalid, u"PortEdit"_s},
        {u"proxy.firma.cz"_s, u"0x50"_s, portInvalid, u"PortEdit"_s},
        {u" 10.0.0.254 "_s, u" 8080 "_s, u""_s, u""_s},
        {u"proxy.firma.cz"_s, u"65535"_s, u""_s, u""_s},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE("host \"" + example.host.toStdString() + "\" port \"" + example.port.toStdString() +
                     "\"");
        // A system routing is the starting point, so an unchanged result can be told apart from
        // any custom routing the dialog might build.
        const YProxyRouting original = PureNew<TProxySystemRouting>();
        TWizardProxyRoutingDialog dialog(original);
        dialog.show();
        QTest::mouseClick(FindControl<QRadioButton>(dialog, u"CustomRoutingRadioButton"_s), Qt::LeftButton);
        TypeInto(FindControl<TLabeledEdit>(dialog, u"HostEdit"_s), example.host);
        TypeInto(FindControl<TLabeledEdit>(dialog, u"PortEdit"_s), example.port);
        // The focus is moved to OK before the click, so the later focus check shows that the
        // dialog moved it to the box at fault.
        dialog.findChild<QPushButton*>(u"OkButton"_s)->setFocus();

        QString warning;
        // The callback runs on the warning box raised during the click: it records the HTML of the
        // warning's message label and closes the box with its OK button.
        TModalAnswer answer(
            [&](QWidget& shown) {
                warning = shown.findChild<THtmlLabel*>(u"MessageLabel"_s)->Html();
                PressButton(u"OK"_s)(shown);
            },
            2000);
        if (example.warning.isEmpty())
            answer.ExpectNone();
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"OkButton"_s), Qt::LeftButton);

        EXPECT_EQ(warning, example.warning);
        if (example.warning.isEmpty()) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            const auto* routing = dynamic_cast<const TProxyCustomRouting*>(dialog.ProxyRouting().get());
            ASSERT_NE(routing, nullptr);
            EXPECT_EQ(routing->Host(), Trimmed(example.host));
            EXPECT_EQ(routing->Port(), Trimmed(example.port).toInt());
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_NE(dialog.focusWidget(), nullptr);
            EXPECT_EQ(dialog.focusWidget()->objectName(), example.focused);
            // On rejection the boxes keep the text exactly as typed, untrimmed, and the dialog's
            // routing is still the original one.
            EXPECT_EQ(FindControl<TLabeledEdit>(dialog, u"HostEdit"_s)->text(), example.host);
            EXPECT_EQ(FindControl<TLabeledEdit>(dialog, u"PortEdit"_s)->text(), example.port);
            EXPECT_EQ(dialog.ProxyRouting(), original);
        }
    }
}

// For the system and direct kinds, OK yields a routing of the chosen kind even though the port box
// holds invalid text.
TEST(ProxyRoutingDialogTest, OkOnTheOtherKindsGivesANewRoutingOfThatKind) {
    const YProxyRouting original = Custom(u"proxy.firma.cz"_s, 3128);
    for (const QString& kind : {u"SystemRoutingRadioButton"_s, u"DirectRoutingRadioButton"_s}) {
        SCOPED_TRACE(kind.toStdString());
        TWizardProxyRoutingDialog dialog(original);
        TModalAnswer answer([&](QWidget& shown) {
            QTest::mouseClick(FindControl<QRadioButton>(shown, kind), Qt::LeftButton);
            // Whatever the boxes hold is not looked at.
            TypeInto(FindControl<TLabeledEdit>(shown, u"PortEdit"_s), u"80a"_s);
            // Return triggers the default OK button, as checked in the first test.
            QTest::keyClick(&shown, Qt::Key_Return);
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        const YProxyRouting routing = dialog.ProxyRouting();
        if (kind == u"SystemRoutingRadioButton"_s)
            EXPECT_NE(dynamic_cast<const TProxySystemRouting*>(routing.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<const TProxyDirectRouting*>(routing.get()), nullptr);
    }
}

// Cancel, Esc and the close box leave the routing as it was, without checking the boxes.
TEST(ProxyRoutingDialogTest, CancelEscAndTheCloseBoxChangeNothing) {
    // Three ways of leaving, each applied to the dialog while it runs with exec().
    const std::pair<const char*, std::function<void(QWidget&)>> ways[] = {
        {"Cancel", [](QWidget& dialog) { dialog.findChild<QPushButton*>(u"CancelButton"_s)->click(); }},
        {"Esc", [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close box", [](QWidget& dialog) { dialog.close(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        const YProxyRouting original = Custom(u"proxy.firma.cz"_s, 3128);
        TWizardProxyRoutingDialog dialog(original);
        bool warned = false;
        // Invalid values are typed first, so a validation run on leaving would raise a warning
        // that the nested answer would record.
        TModalAnswer answer([&](QWidget& shown) {
            TypeInto(FindControl<TLabeledEdit>(shown, u"HostEdit"_s), u"256.1.1.1"_s);
            TypeInto(FindControl<TLabeledEdit>(shown, u"PortEdit"_s), u"0"_s);
            TModalAnswer warning(
                [&](QWidget& nested) {
                    warned = true;
                    PressButton(u"OK"_s)(nested);
                },
                500);
            // A nested TModalAnswer with ExpectNone checks that no warning window opens while the
            // dialog is left.
            warning.ExpectNone();
            leave(shown);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(warned);
        EXPECT_EQ(dialog.ProxyRouting(), original);
        // The original routing object still holds its host and port, so leaving did not change it.
        const auto* routing = dynamic_cast<const TProxyCustomRouting*>(original.get());
        EXPECT_EQ(routing->Host(), u"proxy.firma.cz"_s);
        EXPECT_EQ(routing->Port(), 3128);
    }
}
