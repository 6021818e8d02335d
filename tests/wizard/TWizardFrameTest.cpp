/*
 * Checks TWizardFrame on its own, with the pages from TestFrames.h and no window. It covers the
 * values the constructor stores and the setters, which store first and then call the handler given
 * to SetOnUpdateFrameControls. It also covers the kind test, which matches a page's own class and
 * the classes derived from it.
 */
#include "Pure.h"
#include "QtPrinters.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TWizardFrameTest, ConstructionStoresTheValuesWithTheDefaultNextCaption) {
    const TInputFrame input;
    EXPECT_EQ(input.MainTitle(), u"Přihlášení"_s);
    EXPECT_EQ(input.SubTitle(), u"Zadejte své údaje"_s);
    EXPECT_EQ(input.Persistence(), fpPersistent);
    EXPECT_EQ(input.LinkCaption(), u"Nastavení připojení"_s);
    // TInputFrame passes an empty Next caption, and the frame reports "&Další >" in its place.
    EXPECT_EQ(input.ButtonNextCaption(), u"&Další >"_s);
    EXPECT_TRUE(input.ButtonNextEnabled());
    EXPECT_EQ(input.size(), QSize(570, 360));

    const TProgressFrame progress;
    EXPECT_EQ(progress.Persistence(), fpTransient);
    EXPECT_EQ(progress.ButtonNextCaption(), u"&Instalovat"_s);
}

TEST(TWizardFrameTest, WritablePropertiesStoreAndThenTellTheWindow) {
    TInputFrame frame;
    // Before the window has taken the page, setting only stores.
    frame.SetButtonNextEnabled(false);
    EXPECT_FALSE(frame.ButtonNextEnabled());

    QStringList seen;
    // The handler runs after each setter has stored its value, so each entry shows the state after
    // one call, with the earlier changes kept.
    frame.SetOnUpdateFrameControls([&] {
        seen.append(FormatWithObjects(u"%s|%s|%s", frame.LinkCaption(), frame.ButtonNextCaption(),
                                      BooleanText(frame.ButtonNextEnabled())));
    });
    frame.SetButtonNextEnabled(true);
    frame.SetButtonNextCaption(u"&Uložit"_s);
    frame.SetLinkCaption(QString());
    EXPECT_EQ(seen, QStringList({u"Nastavení připojení|&Další >|true"_s,
                                 u"Nastavení připojení|&Uložit|true"_s, u"|&Uložit|true"_s}));
}

TEST(TWizardFrameTest, APageKindMatchesItsClassAndDerivedClasses) {
    const TInputFrame input;
    const TSpecialInputFrame special;
    const TProgressFrame progress;
    const TWizardFrameClass inputKind = &TInputFrame::staticMetaObject;
    EXPECT_TRUE(input.IsKindOf(inputKind));
    EXPECT_TRUE(special.IsKindOf(inputKind));
    EXPECT_FALSE(progress.IsKindOf(inputKind));
    EXPECT_FALSE(input.IsKindOf(&TSpecialInputFrame::staticMetaObject));
    EXPECT_TRUE(progress.IsKindOf(&TWizardFrame::staticMetaObject));
}
