/*
 * Checks that the install-or-save page's Next caption follows the chosen radio button. A click on
 * either description label, or near the left edge of the save button, selects that option and
 * calls the update callback. Each Next reports the intent chosen at that moment, so save and then
 * install are recorded in that order.
 */
#include "THtmlLabel.h"
#include "TWizardInstallOrSaveFrame.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(InstallOrSavePage, TheNextCaptionFollowsTheChoiceAndTheDescriptionsSelect) {
    QList<TWizardIntent> intents;
    TWizardInstallOrSaveFrame page([&](TWizardIntent intent) { intents.append(intent); });
    int updates = 0;
    // Counts the page's requests to refresh the window's controls after a change of choice.
    page.SetOnUpdateFrameControls([&] { ++updates; });
    page.show();
    EXPECT_EQ(page.MainTitle(), u"Instalovat nebo uložit"_s);
    EXPECT_EQ(page.SubTitle(), u"Rozhodněte zda chcete nyní spustit instalaci"_s);
    EXPECT_EQ(page.Persistence(), fpPersistent);
    auto* run = page.findChild<QRadioButton*>(u"RunRadioButton"_s);
    auto* save = page.findChild<QRadioButton*>(u"SaveRadioButton"_s);
    EXPECT_TRUE(run->isChecked());
    EXPECT_EQ(save->text(), u"Uložit instalaci programu "_s);
    EXPECT_EQ(page.ButtonNextCaption(), u"&Instalovat"_s);

    QTest::mouseClick(page.findChild<THtmlLabel*>(u"SaveDescriptionLabel"_s), Qt::LeftButton);
    EXPECT_TRUE(save->isChecked());
    EXPECT_EQ(page.ButtonNextCaption(), u"&Další >"_s);
    EXPECT_GE(updates, 1) << "the window follows at once";
    page.ButtonNextClick();

    QTest::mouseClick(page.findChild<THtmlLabel*>(u"RunDescriptionLabel"_s), Qt::LeftButton);
    EXPECT_EQ(page.ButtonNextCaption(), u"&Instalovat"_s);
    page.ButtonNextClick();

    // Clicks 8 pixels from the button's left edge at half its height, rather than at its centre.
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(8, save->height() / 2));
    EXPECT_EQ(page.ButtonNextCaption(), u"&Další >"_s);
    EXPECT_EQ(intents, QList<TWizardIntent>({wiSave, wiInstall}));
}
