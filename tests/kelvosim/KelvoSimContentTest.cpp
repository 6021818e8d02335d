/*
 * Pins the simulated content generator to fixed values: the seed made from a name, a single word,
 * and the bytes returned for an offset and length. The second test requires any piece to match the
 * same range cut from a 100-byte whole, so a reader can fetch bytes in any split.
 */
#include "KelvoSimContent.h"

#include <gtest/gtest.h>

namespace {

// The documented algorithm, pinned to known values of FNV-1a and splitmix64, so that a
// client written from the documentation computes the same bytes.
TEST(KelvoSimContent, FollowsTheDocumentedAlgorithm) {
    EXPECT_EQ(KelvoSimContentSeed(""), 0xCBF29CE484222325ull);
    EXPECT_EQ(KelvoSimContentSeed("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(KelvoSimContentWord(0, 1), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(KelvoSimContent(0, 8, 8), std::string("\xAF\xCD\x1D\x7B\x39\xA8\x20\xE2", 8));
}

TEST(KelvoSimContent, AnyPieceEqualsTheSameRangeOfTheWhole) {
    const std::uint64_t seed = KelvoSimContentSeed("setup.exe");
    const std::string whole = KelvoSimContent(seed, 0, 100);
    // The ranges include an empty one, the last byte at 99, and spans that start or end inside an
    // eight-byte word, such as 5+11 ending at 16.
    for (const auto& [offset, length] : {std::pair<std::size_t, std::size_t>{0, 0},
                                         {0, 1},
                                         {3, 5},
                                         {5, 11},
                                         {7, 1},
                                         {8, 8},
                                         {13, 87},
                                         {99, 1}}) {
        SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
        EXPECT_EQ(KelvoSimContent(seed, offset, length), whole.substr(offset, length));
    }
    // A seed one higher must change the bytes of the whole range.
    EXPECT_NE(KelvoSimContent(seed + 1, 0, 100), whole);
}

} // namespace
