#include "TTitledMessage.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TTitledMessage, TitledTextsAndErrorsBecomeTheBoldTitleOverTheExplanation) {
    const auto error = [](const QString& solution, const QStringList& lines) {
        auto details = PureNew<TPureStringList>();
        for (const QString& line : lines)
            details->Add(line);
        return TTitledMessage::FromFriendlyError(
            PureNew<TKapiFriendlyError>(eiCommunicationError, u"Chyba"_s, solution, details));
    };
    const struct {
        TTitledMessage message;
        QString html;
        QStringList techLines;
    } cases[] = {
        // The blanks around the bar go; the explanation's HTML stays as written.
        {TTitledMessage::FromTitledText(u" Složka není prázdná |  Zvolte <b>jinou</b> složku.  "_s),
         u"<b>Složka není prázdná</b><br>Zvolte <b>jinou</b> složku."_s,
         {}},
        // The program's own texts follow the title directly, paragraphs or not.
        {TTitledMessage::FromTitledText(u"T|a<br><br>b"_s), u"<b>T</b><br>a<br><br>b"_s, {}},
        {error(u"Zkuste to později."_s, {}), u"<b>Chyba</b><br>Zkuste to později."_s, {}},
        // An error of several paragraphs is set off from its title by an empty line.
        {error(u"První.<br><br>Druhý."_s, {u"a < b & \"c\""_s, u"2"_s, u"3"_s}),
         u"<b>Chyba</b><br><br>První.<br><br>Druhý."_s,
         {u"a < b & \"c\""_s, u"2"_s, u"3"_s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.Html(), c.html);
        EXPECT_EQ(c.message.techLines, c.techLines);
    }
    EXPECT_EQ(TTitledMessage::FromTitledText(u" T | x "_s).title, u"T"_s);
    EXPECT_EQ(TTitledMessage::FromTitledText(u" T | x "_s).explanation, u"x"_s);
}

TEST(TTitledMessage, ATitledTextNeedsExactlyOneBar) {
    for (const QString& text : {u"no bar"_s, u"a|b|c"_s})
        EXPECT_THROW((void)TTitledMessage::FromTitledText(text), EPureAssertionFailed) << text.toStdString();
}
