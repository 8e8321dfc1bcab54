// SPDX-License-Identifier: BSD-2-Clause
// Edge extraction: a clear pixel strictly inside the image whose eight
// neighbours were all clear becomes set; everything else keeps its value.
// The result is copied back a whole byte at a time, so the spare bits of
// each row's last pixel byte come out set.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "mask/mask.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::Lcg;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;
using reverse_test::WithSpareBits;

// Runs the stage on a copy of mask and checks that it succeeded and
// released its memory.
TestBitmap Extracted(TestBitmap mask) {
    reverse_test::ResetHeap();
    EXPECT_EQ(reverse::ExtractEdges(mask.rows(), mask.width(), mask.height()), 0);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
    EXPECT_TRUE(mask.GuardsIntact());
    return mask;
}

struct ArtCase {
    const char *name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class ExtractArtTest : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ExtractArtTest, MatchesExpected) {
    const ArtCase &c = GetParam();
    const TestBitmap mask = TestBitmap::FromArt(c.before);
    const TestBitmap expected = WithSpareBits(TestBitmap::FromArt(c.after), true);
    EXPECT_TRUE(SameBitmap(Extracted(mask), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExtractArtTest,
    ::testing::Values(
        // A clear 4 x 4 square keeps its 12 rim pixels.
        ArtCase{"Square4In8x8",
                {"########", "########", "##....##", "##....##", "##....##", "##....##",
                 "########", "########"},
                {"########", "########", "##....##", "##.##.##", "##.##.##", "##....##",
                 "########", "########"}},
        // An all-clear image keeps its border ring.
        ArtCase{"AllClear6x5",
                {"......", "......", "......", "......", "......"},
                {"......", ".####.", ".####.", ".####.", "......"}},
        ArtCase{"AllClear3x3", {"...", "...", "..."}, {"...", ".#.", "..."}},
        // One set pixel keeps its eight neighbours clear, the four diagonal
        // ones included, whose only set neighbour is that diagonal pixel.
        ArtCase{"DiagonalNeighboursCount",
                {".......", ".......", ".......", "...#...", ".......", ".......", "......."},
                {".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."}},
        // A set pixel at a corner of the image keeps only its one diagonal
        // neighbour (1, 1) clear among the inner pixels.
        ArtCase{"CornerSetPixel",
                {"#.....", "......", "......", "......", "......"},
                {"#.....", "..###.", ".####.", ".####.", "......"}},
        // Set pixels never change; a checkerboard has no pixel to set.
        ArtCase{"Checkerboard",
                {"#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#"},
                {"#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#"}}),
    [](const ::testing::TestParamInfo<ArtCase> &tpi) { return std::string(tpi.param.name); });

// A clear block touching the image's top-left corner keeps a closed
// outline: its row 0 and column 0 stay clear with its row 19 and column 29.
TEST(ExtractEdges, BlockTouchingBorderKeepsClosedOutline) {
    TestBitmap mask(45, 31, true);
    mask.Fill(0, 0, 29, 19, false);
    TestBitmap expected(45, 31, true, true);
    reverse_test::PutRing(expected, 0, 0, 29, 19, false);
    EXPECT_TRUE(SameBitmap(Extracted(mask), expected));
}

// Masks of width or height 1 or 2 have every pixel on the border: the
// pixels come out as they were, whatever they held.
TEST(ExtractEdges, ThinMasksUnchanged) {
    struct Size {
        int32_t width, height;
    };
    for (const Size s : {Size{1, 1}, Size{1, 7}, Size{2, 7}, Size{7, 1}, Size{7, 2}, Size{2, 2},
                         Size{2, 40}, Size{40, 2}}) {
        for (uint32_t percent : {0u, 40u}) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " percent " +
                         std::to_string(percent));
            Lcg random(percent + static_cast<uint32_t>(s.width * 100 + s.height));
            TestBitmap mask(s.width, s.height, false);
            reverse_test::Scatter(mask, random, percent, 0, 0, s.width - 1, s.height - 1);
            EXPECT_TRUE(SameBitmap(Extracted(mask), WithSpareBits(mask, true)));
        }
    }
}

// An entirely set mask keeps every pixel; an image without pixels is not
// touched at all.
TEST(ExtractEdges, AllSetAndEmptyMasks) {
    TestBitmap allSet(37, 21, true, true);
    EXPECT_TRUE(SameBitmap(Extracted(allSet), allSet));
    TestBitmap noColumns(0, 4, false);
    EXPECT_TRUE(SameBitmap(Extracted(noColumns), noColumns));
    TestBitmap noRows(16, 0, false);
    EXPECT_TRUE(SameBitmap(Extracted(noRows), noRows));
}

// The pixels follow the rule whatever the spare bits held before, and the
// bits of the last pixel byte beyond the width come out set: with width
// 10 the six low bits of each row's second byte.
TEST(ExtractEdges, WidthTenSetsSixLowBitsOfSecondByte) {
    TestBitmap mask(10, 6, false, false);
    const TestBitmap out = Extracted(mask);
    for (int32_t y = 0; y < 6; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(out.RowStorage(y)[1] & 0x3F, 0x3F);
    }
    TestBitmap expected(10, 6, true, true);
    reverse_test::PutRing(expected, 0, 0, 9, 5, false);
    EXPECT_TRUE(SameBitmap(out, expected));
}

// With width 16 a mask row, as the library allocates it, is width / 8 + 1
// = 3 bytes long: the first two bytes are rewritten and the third keeps
// whatever it held.
TEST(ExtractEdges, WidthSixteenLeavesThirdByteOfMaskRow) {
    constexpr int32_t kWidth = 16;
    constexpr int32_t kHeight = 5;
    const auto length = static_cast<size_t>(reverse::AllocatedRowBytes(kWidth));
    ASSERT_EQ(length, 3u);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t *> table;
    for (int32_t y = 0; y < kHeight; ++y) {
        // All pixels clear, the third byte a value of its own per row.
        std::vector<uint8_t> row{0x00, 0x00, static_cast<uint8_t>(0x11 * (y + 1))};
        row.insert(row.end(), 4, reverse_test::kGuardValue);
        rows.push_back(row);
    }
    for (auto &row : rows) table.push_back(row.data());

    reverse_test::ResetHeap();
    ASSERT_EQ(reverse::ExtractEdges(table.data(), kWidth, kHeight), 0);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        SCOPED_TRACE(y);
        const auto &row = rows[static_cast<size_t>(y)];
        const bool border = y == 0 || y == kHeight - 1;
        // Interior rows: only pixels 0 and 15 stay clear.
        EXPECT_EQ(row[0], border ? 0x00 : 0x7F);
        EXPECT_EQ(row[1], border ? 0x00 : 0xFE);
        EXPECT_EQ(row[2], static_cast<uint8_t>(0x11 * (y + 1)));
        for (size_t b = 3; b < row.size(); ++b) EXPECT_EQ(row[b], reverse_test::kGuardValue);
    }
}

// Against the rule itself, on random masks of many sizes and densities:
// every test reads the mask as it was before the stage.
TEST(ExtractEdges, RandomMasksFollowTheRule) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Lcg random(seed);
        const auto width = static_cast<int32_t>(1 + random.Next() % 40);
        const auto height = static_cast<int32_t>(1 + random.Next() % 40);
        const uint32_t percent = random.Next() % 30;
        SCOPED_TRACE("seed " + std::to_string(seed) + " size " + std::to_string(width) + "x" +
                     std::to_string(height));
        TestBitmap mask(width, height, false);
        reverse_test::Scatter(mask, random, percent, 0, 0, width - 1, height - 1);
        mask.RandomizeSpareBits(random.Next());

        TestBitmap expected = WithSpareBits(mask, true);
        for (int32_t y = 1; y < height - 1; ++y)
            for (int32_t x = 1; x < width - 1; ++x) {
                bool anySet = false;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if ((dx != 0 || dy != 0) && mask.Get(x + dx, y + dy)) anySet = true;
                if (!anySet) expected.Put(x, y, true);
            }
        EXPECT_TRUE(SameBitmap(Extracted(mask), expected));
    }
}

// The stage obtains its scratch block, then the row table. When either
// request fails it returns 4, the mask is bit for bit as before (spare
// bits included) and nothing stays obtained.
TEST(ExtractEdges, AllocationFailureLeavesMaskUnchanged) {
    constexpr int32_t kWidth = 40;
    constexpr int32_t kHeight = 30;
    TestBitmap mask(kWidth, kHeight, true);
    mask.Fill(3, 3, 30, 20, false);
    mask.RandomizeSpareBits(11);
    const TestBitmap before = mask;

    const int64_t expectedBytes[] = {
        int64_t{kHeight} * reverse::AllocatedRowBytes(kWidth),      // the block
        int64_t{kHeight} * static_cast<int64_t>(sizeof(uint8_t *)),  // the table
    };
    for (int64_t failAt = 1; failAt <= 2; ++failAt) {
        SCOPED_TRACE("request " + std::to_string(failAt) + " fails");
        reverse_test::ResetHeap(failAt);
        EXPECT_EQ(reverse::ExtractEdges(mask.rows(), kWidth, kHeight), 4);
        EXPECT_EQ(reverse_test::HeapRequests(), failAt) << "it went on after a failed request";
        EXPECT_EQ(reverse_test::LastRequestBytes(), expectedBytes[failAt - 1]);
        EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
        EXPECT_TRUE(SameBitmap(mask, before));
        EXPECT_TRUE(mask.GuardsIntact());
    }

    // With no failure it makes exactly those two requests and releases both.
    reverse_test::ResetHeap();
    EXPECT_EQ(reverse::ExtractEdges(mask.rows(), kWidth, kHeight), 0);
    EXPECT_EQ(reverse_test::HeapRequests(), 2);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
}

}  // namespace
