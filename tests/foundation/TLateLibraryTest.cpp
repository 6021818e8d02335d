#include "TLateLibrary.h"

#include "../support/QtPrinters.h"

#include <cstring>

#include <gtest/gtest.h>

// The keyring and the automatic proxy configuration fall back on their error text: a library or
// function that is missing must say so and never hand out a null function as bound.
TEST(TLateLibrary, BindsWhatTheLibraryHasAndNamesWhatIsMissing) {
    TLateLibrary libc("libc.so.6");
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(libc.Bind(length, "strlen")) << libc.Error().toStdString();
    EXPECT_EQ(length("Tandrel"), 7u);
    EXPECT_TRUE(libc.Error().isEmpty());

    decltype(&std::strlen) missing = &std::strlen;
    EXPECT_FALSE(libc.Bind(missing, "tandrel_no_such_function"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(libc.Error(), u"libc.so.6 has no tandrel_no_such_function");

    TLateLibrary absent("libtandrel-absent.so.0");
    EXPECT_FALSE(absent.Bind(length, "strlen"));
    EXPECT_EQ(length, nullptr);
    EXPECT_TRUE(absent.Error().contains(u"libtandrel-absent.so.0")) << absent.Error().toStdString();
}
