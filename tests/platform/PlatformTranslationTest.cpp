/*
 * Checks that InstallQtTranslation makes Qt's own strings appear in the chosen language. It
 * returns false and leaves the text unchanged for a locale with no catalogue.
 */
#include "PlatformTranslation.h"

#include "../support/QtPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The edit box's context menu, in both of the program's languages.
TEST(PlatformTranslation, QtSpeaksTheProgramsLanguage) {
    QCoreApplication& application = *QCoreApplication::instance();
    const auto selectAll = [] { return QCoreApplication::translate("QLineEdit", "Select All"); };
    EXPECT_EQ(selectAll(), u"Select All"_s);
    EXPECT_FALSE(InstallQtTranslation(application, QLocale(QLocale::Esperanto)));
    EXPECT_EQ(selectAll(), u"Select All"_s);

    ASSERT_TRUE(InstallQtTranslation(application, QLocale(QLocale::Czech)));
    EXPECT_EQ(selectAll(), u"Vybrat vše"_s);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Zrušit"_s);
    // Installing Slovak after Czech must replace the Czech strings, not sit beneath them.
    ASSERT_TRUE(InstallQtTranslation(application, QLocale(QLocale::Slovak)));
    EXPECT_EQ(selectAll(), u"Vybrať všetko"_s);
}
