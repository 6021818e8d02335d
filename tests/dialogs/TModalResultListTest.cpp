/*
 * Tests the conversion between modal results and their names in both directions, and a list that
 * keys results by name. Names come out capitalized and are read back from lower case. A result
 * number with no name is written as its decimal digits, and unknown text reads as mrNone.
 */
#include "TModalResultList.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TModalResultListTest, ResultNamesBothWays) {
    const struct {
        TModalResult result;
        QString name;
    } cases[] = {{mrNone, u"None"_s}, {mrOK, u"OK"_s},   {mrCancel, u"Cancel"_s},     {mrYes, u"Yes"_s},
                 {mrNo, u"No"_s},     {mrAll, u"All"_s}, {mrYesToAll, u"YesToAll"_s}, {42, u"42"_s}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModalResultName(c.result), c.name);
        // The lowered name is read back, so reading accepts lower case; the streamed name
        // identifies the failing case.
        EXPECT_EQ(ModalResultFromName(c.name.toLower()), c.result) << c.name.toStdString();
    }
    TNamedModalResult named(u"Ask"_s);
    named.SetModalResultAsText(u"notoall"_s);
    EXPECT_EQ(named.ModalResult(), mrNoToAll);
    EXPECT_EQ(named.ModalResultAsText(), u"NoToAll"_s);
    named.SetModalResultAsText(u"nonsense"_s);
    EXPECT_EQ(named.ModalResult(), mrNone);
}

TEST(TModalResultListTest, EntriesByExactName) {
    TModalResultList list;
    EXPECT_EQ(list.IndexOfName(u"Ask"_s), -1);
    EXPECT_EQ(list.Result(u"Ask"_s), mrNone);
    list.SetResult(u"Ask"_s, mrYes);
    // List names match exactly, so "ask" becomes a second entry, and the repeated "Ask" replaces
    // its value instead of adding a third.
    list.SetResult(u"ask"_s, mrNo);
    list.SetResult(u"Ask"_s, mrAll);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Result(u"Ask"_s), mrAll);
    EXPECT_EQ(list.Result(u"ask"_s), mrNo);
    // Entry on an unknown name adds it with mrNone, which is why the count then rises from 2 to 3.
    EXPECT_EQ(list.Entry(u"Other"_s).ModalResult(), mrNone);
    EXPECT_EQ(list.Count(), 3);
}
