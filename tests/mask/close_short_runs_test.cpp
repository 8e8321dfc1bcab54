// SPDX-License-Identifier: BSD-2-Clause
// Short-run closing: clear runs of 1 to 9 pixels are set, first along the
// rows, then along the columns of the mask as the row pass left it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mask/mask.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::Lcg;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

TestBitmap Closed(TestBitmap mask) {
    reverse::CloseShortRuns(mask.rows(), mask.width(), mask.height());
    EXPECT_TRUE(mask.GuardsIntact());
    return mask;
}

// The example row: clear 0-2 (3, at the left end), set 3-4,
// clear 5-16 (12), set 17, clear 18-26 (9, at the right end). Ten such
// rows stacked keep the columns 5-16 clear for the column pass, so the
// whole result is the row pass's result.
TEST(CloseShortRuns, RowPassExample) {
    const std::string row = "...##............#.........";
    ASSERT_EQ(row.size(), 27u);
    const std::string after = "#####............##########";
    TestBitmap mask = TestBitmap::FromArt(std::vector<std::string>(10, row));
    const TestBitmap expected = TestBitmap::FromArt(std::vector<std::string>(10, after));
    EXPECT_TRUE(SameBitmap(Closed(mask), expected));
}

// A clear rectangle in a set mask either stays whole (no run shorter than
// 10 in either direction) or vanishes entirely.
struct RectCase {
    const char *name;
    int32_t width, height;       // mask
    int32_t x0, y0, x1, y1;      // the clear rectangle, inclusive
    bool stays;
};

class CloseRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(CloseRectTest, RectangleStaysOrVanishes) {
    const RectCase c = GetParam();
    TestBitmap mask(c.width, c.height, true);
    mask.RandomizeSpareBits(3);
    mask.Fill(c.x0, c.y0, c.x1, c.y1, false);
    TestBitmap expected = mask;
    if (!c.stays) expected.Fill(0, 0, c.width - 1, c.height - 1, true);
    EXPECT_TRUE(SameBitmap(Closed(mask), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, CloseRectTest,
    ::testing::Values(
        RectCase{"Square10Stays", 40, 40, 5, 5, 14, 14, true},
        RectCase{"Nine_Wide_Twenty_Tall_Vanishes", 40, 40, 5, 5, 13, 24, false},
        RectCase{"Twenty_Wide_Nine_Tall_Vanishes", 40, 40, 5, 5, 24, 13, false},
        RectCase{"Ten_Wide_Twenty_Tall_Stays", 40, 40, 5, 5, 14, 24, true},
        RectCase{"Twenty_Wide_Ten_Tall_Stays", 40, 40, 5, 5, 24, 14, true},
        RectCase{"Square9Vanishes", 40, 40, 5, 5, 13, 13, false},
        RectCase{"OnePixelVanishes", 40, 40, 20, 20, 20, 20, false},
        RectCase{"ThinColumnVanishes", 40, 40, 7, 0, 7, 39, false},
        RectCase{"ThinRowVanishes", 40, 40, 0, 7, 39, 7, false},
        // Runs that touch an edge are measured like any other.
        RectCase{"TopLeftNineWideVanishes", 30, 30, 0, 0, 8, 19, false},
        RectCase{"TopLeftSquare10Stays", 30, 30, 0, 0, 9, 9, true},
        RectCase{"RightEdgeNineWideVanishes", 30, 30, 21, 3, 29, 25, false},
        RectCase{"RightEdgeTenWideStays", 30, 30, 20, 3, 29, 25, true},
        RectCase{"BottomEdgeNineTallVanishes", 30, 30, 3, 21, 25, 29, false},
        RectCase{"BottomRightSquare10Stays", 30, 30, 20, 20, 29, 29, true},
        RectCase{"WholeMaskStays", 23, 17, 0, 0, 22, 16, true}),
    [](const ::testing::TestParamInfo<RectCase> &tpi) { return std::string(tpi.param.name); });

// A mask narrower or shorter than 10 pixels comes out entirely set,
// whatever it holds; the spare bits stay as they were.
struct SizeCase {
    int32_t width, height;
};

class CloseSmallMaskTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CloseSmallMaskTest, ComesOutAllSet) {
    const SizeCase c = GetParam();
    for (uint32_t percent : {0u, 30u, 70u}) {
        SCOPED_TRACE("percent set " + std::to_string(percent));
        Lcg random(percent + 1u);
        TestBitmap mask(c.width, c.height, false);
        reverse_test::Scatter(mask, random, percent, 0, 0, c.width - 1, c.height - 1);
        mask.RandomizeSpareBits(random.Next());
        TestBitmap expected = mask;
        expected.Fill(0, 0, c.width - 1, c.height - 1, true);
        EXPECT_TRUE(SameBitmap(Closed(mask), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CloseSmallMaskTest,
                         ::testing::Values(SizeCase{9, 40}, SizeCase{40, 9}, SizeCase{9, 9},
                                           SizeCase{1, 1}, SizeCase{1, 40}, SizeCase{40, 1},
                                           SizeCase{3, 100}, SizeCase{100, 2}),
                         [](const ::testing::TestParamInfo<SizeCase> &tpi) {
                             return std::to_string(tpi.param.width) + "x" +
                                    std::to_string(tpi.param.height);
                         });

// An all-clear mask of 10 x 10 or more has only long runs and stays.
TEST(CloseShortRuns, AllClearTenByTenOrMoreStays) {
    for (const SizeCase c : {SizeCase{10, 10}, SizeCase{10, 37}, SizeCase{37, 10}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestBitmap mask(c.width, c.height, false);
        mask.RandomizeSpareBits(9);
        EXPECT_TRUE(SameBitmap(Closed(mask), mask));
    }
}

// Nothing is written when the mask is entirely set, or has no pixels, or
// when a size is negative.
TEST(CloseShortRuns, UnchangedCases) {
    struct Case {
        const char *name;
        int32_t bitmapWidth, bitmapHeight;  // the rows handed over
        int32_t width, height;              // the sizes passed
        bool set;
    };
    for (const Case &c : {Case{"AllSet", 37, 23, 37, 23, true},
                          Case{"WidthZero", 0, 5, 0, 5, false},
                          Case{"HeightZero", 16, 0, 16, 0, false},
                          Case{"NegativeWidth", 16, 12, -5, 12, false},
                          Case{"NegativeHeight", 16, 12, 16, -1, false}}) {
        SCOPED_TRACE(c.name);
        TestBitmap mask(c.bitmapWidth, c.bitmapHeight, c.set);
        mask.RandomizeSpareBits(5);
        const TestBitmap before = mask;
        reverse::CloseShortRuns(mask.rows(), c.width, c.height);
        EXPECT_TRUE(SameBitmap(mask, before));
        EXPECT_TRUE(mask.GuardsIntact());
    }
}

// The column pass measures the mask as the row pass left it: a 10 x 10
// clear square whose row 5 is clear only in its first 5 columns loses
// that row's run of 5 to the row pass, which splits every column into
// runs of 5 and 4, and the column pass then sets the whole square.
TEST(CloseShortRuns, ColumnPassSeesRowPass) {
    TestBitmap mask(20, 20, true);
    mask.Fill(5, 5, 14, 14, false);
    mask.Fill(10, 10, 14, 10, true);  // square row 5, its last 5 columns
    const TestBitmap expected(20, 20, true);
    EXPECT_TRUE(SameBitmap(Closed(mask), expected));
}

// Rows y = 0..9 each clear at x = y + 2 .. y + 11. Every row run is 10, so
// the row pass changes nothing; only column 11 holds a column run of 10,
// so a vertical line of 10 clear pixels at x = 11 remains.
TEST(CloseShortRuns, Staircase) {
    TestBitmap mask(24, 12, true);
    for (int32_t y = 0; y < 10; ++y) mask.Fill(y + 2, y, y + 11, y, false);
    TestBitmap expected(24, 12, true);
    expected.Fill(11, 0, 11, 9, false);
    EXPECT_TRUE(SameBitmap(Closed(mask), expected));
}

// Properties on random masks of varied density: a set pixel is never
// cleared; a pixel that stays clear lay in a row run of 10 or more before
// the stage; afterwards every clear run along a column is at least 10.
TEST(CloseShortRuns, RandomMaskProperties) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Lcg random(seed);
        const auto width = static_cast<int32_t>(8 + random.Next() % 60);
        const auto height = static_cast<int32_t>(8 + random.Next() % 60);
        TestBitmap before(width, height, true);
        // Clear blobs of assorted sizes, so that long and short runs mix.
        for (int blob = 0; blob < 12; ++blob) {
            const auto x = static_cast<int32_t>(random.Next() % static_cast<uint32_t>(width));
            const auto y = static_cast<int32_t>(random.Next() % static_cast<uint32_t>(height));
            const auto w = static_cast<int32_t>(1 + random.Next() % 25);
            const auto h = static_cast<int32_t>(1 + random.Next() % 25);
            before.Fill(x, y, x + w - 1, y + h - 1, false);
        }
        for (int speck = 0; speck < 30; ++speck)
            before.Put(static_cast<int32_t>(random.Next() % static_cast<uint32_t>(width)),
                       static_cast<int32_t>(random.Next() % static_cast<uint32_t>(height)),
                       random.Chance(50));
        const TestBitmap after = Closed(before);

        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (before.Get(x, y)) {
                    ASSERT_TRUE(after.Get(x, y)) << "set pixel cleared at " << x << "," << y;
                }
                if (!after.Get(x, y)) {
                    int32_t left = x, right = x;
                    while (left > 0 && !before.Get(left - 1, y)) --left;
                    while (right < width - 1 && !before.Get(right + 1, y)) ++right;
                    ASSERT_GE(right - left + 1, 10) << "short row run kept at " << x << "," << y;
                }
            }
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height;) {
                if (after.Get(x, y)) {
                    ++y;
                    continue;
                }
                int32_t end = y;
                while (end < height && !after.Get(x, end)) ++end;
                ASSERT_GE(end - y, 10) << "short column run at x=" << x << " from y=" << y;
                y = end;
            }
    }
}

}  // namespace
