// SPDX-License-Identifier: BSD-2-Clause
// Ink-density test: the page's paper pixels in rows y0..y1 and columns
// x0..x1 - 1 must number between 4 % and 40 % of (x1 - x0) * (y1 - y0),
// both bounds included.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse::RegionBox;
using reverse_test::TestBitmap;

bool Density(TestBitmap &page, const RegionBox &box) {
    const TestBitmap before = page;
    const bool result = reverse::HasReverseDensity(page.rows(), page.width(), page.height(), box);
    EXPECT_TRUE(page == before) << "the test changed the page";
    return result;
}

// An all-ink page with paper pixels placed in the examined area from its
// last row upward, and paper all round the area (in column x1, in the row
// below and in the columns left of and beyond it), none of which counts.
struct BoundCase {
    RegionBox box;
    int32_t paper;
    bool result;
};

class DensityBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DensityBoundTest, MatchesTable) {
    const BoundCase c = GetParam();
    TestBitmap page(60, 40, true);
    page.Fill(0, 0, 59, 39, false);
    page.Fill(c.box.x0, c.box.y0, c.box.x1, c.box.y1, true);
    page.Fill(c.box.x1, c.box.y0, c.box.x1, c.box.y1, false);  // column x1: not counted
    const int32_t columns = c.box.x1 - c.box.x0;
    ASSERT_LE(c.paper, columns * (c.box.y1 - c.box.y0 + 1));
    for (int32_t i = 0; i < c.paper; ++i)
        page.Put(c.box.x0 + i % columns, c.box.y1 - i / columns, false);
    EXPECT_EQ(Density(page, c.box), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DensityBoundTest,
    ::testing::Values(
        // 25 columns x 11 rows examined; area 25 x 10 = 250: low 10, high 100.
        BoundCase{{0, 0, 25, 10}, 0, false}, BoundCase{{0, 0, 25, 10}, 9, false},
        BoundCase{{0, 0, 25, 10}, 10, true}, BoundCase{{0, 0, 25, 10}, 55, true},
        BoundCase{{0, 0, 25, 10}, 100, true}, BoundCase{{0, 0, 25, 10}, 101, false},
        BoundCase{{0, 0, 25, 10}, 275, false},
        // The same box away from the page's corner.
        BoundCase{{20, 13, 45, 23}, 9, false}, BoundCase{{20, 13, 45, 23}, 10, true},
        BoundCase{{20, 13, 45, 23}, 100, true}, BoundCase{{20, 13, 45, 23}, 101, false},
        // Area 6 x 5 = 30: low 1 (not 1.2), high 12.
        BoundCase{{0, 0, 6, 5}, 0, false}, BoundCase{{0, 0, 6, 5}, 1, true},
        BoundCase{{0, 0, 6, 5}, 12, true}, BoundCase{{0, 0, 6, 5}, 13, false},
        BoundCase{{30, 20, 36, 25}, 1, true}, BoundCase{{30, 20, 36, 25}, 13, false}),
    [](const ::testing::TestParamInfo<BoundCase> &tpi) {
        const RegionBox &b = tpi.param.box;
        return "Box" + std::to_string(b.x0) + "_" + std::to_string(b.y0) + "_" +
               std::to_string(b.x1) + "_" + std::to_string(b.y1) + "_Paper" +
               std::to_string(tpi.param.paper);
    });

// Which pixels are examined: column x1 is not, row y1 is.
TEST(HasReverseDensity, LastColumnNotCountedLastRowCounted) {
    const RegionBox box{0, 0, 6, 5};
    TestBitmap paperColumn(20, 20, true);
    paperColumn.Fill(6, 0, 6, 5, false);
    EXPECT_FALSE(Density(paperColumn, box)) << "paper in column x1 was counted";

    TestBitmap paperRow(20, 20, true);
    paperRow.Fill(0, 5, 5, 5, false);
    EXPECT_TRUE(Density(paperRow, box)) << "paper in row y1 was not counted";

    // 13 paper pixels in row y1 and column x1 together: only the 6 in row
    // y1 count, within the bounds.
    TestBitmap both(20, 20, true);
    both.Fill(0, 5, 6, 5, false);
    both.Fill(6, 0, 6, 5, false);
    EXPECT_TRUE(Density(both, box));
}

// A box of zero width examines no pixel and has area 0: always true. A box
// of zero height examines one row over area 0: true only when that row's
// examined pixels are all ink.
TEST(HasReverseDensity, DegenerateBoxes) {
    TestBitmap allPaper(30, 20, false);
    TestBitmap allInk(30, 20, true);
    EXPECT_TRUE(Density(allPaper, RegionBox{5, 2, 5, 9}));
    EXPECT_TRUE(Density(allInk, RegionBox{5, 2, 5, 9}));
    EXPECT_TRUE(Density(allPaper, RegionBox{0, 0, 0, 0}));

    const RegionBox row{2, 4, 20, 4};
    EXPECT_TRUE(Density(allInk, row));
    EXPECT_FALSE(Density(allPaper, row));
    struct Case {
        int32_t x, y;
        bool result;
    };
    for (const Case c : {Case{10, 4, false}, Case{2, 4, false}, Case{19, 4, false},
                         Case{20, 4, true}, Case{1, 4, true}, Case{10, 3, true},
                         Case{10, 5, true}}) {
        SCOPED_TRACE("one paper pixel at (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")");
        TestBitmap page(30, 20, true);
        page.Put(c.x, c.y, false);
        EXPECT_EQ(Density(page, row), c.result);
    }
}

// Boxes whose rows may be counted in halves: 100 columns by h + 1 rows
// examined, area 100 x h, low 4 x h and high 40 x h. Each row but the
// first holds `perRow` paper pixels, so the paper is exactly at the bound,
// and a row counted twice or not at all anywhere in the box moves it past.
TEST(HasReverseDensity, EveryRowOfABoxCountedOnce) {
    for (const int32_t h : {1, 2, 127, 128, 129, 1000}) {
        for (const int32_t perRow : {4, 40}) {
            SCOPED_TRACE("height " + std::to_string(h) + ", " + std::to_string(perRow) +
                         " paper pixels a row");
            TestBitmap page(101, h + 1, true);
            page.Fill(100, 0, 100, h, false);  // column x1: not counted
            for (int32_t y = 1; y <= h; ++y)
                for (int32_t x = 0; x < perRow; ++x) page.Put(x * 2, y, false);
            const RegionBox box{0, 0, 100, h};
            EXPECT_TRUE(Density(page, box));
            // One paper pixel fewer goes below low, one more above high.
            if (perRow == 4) {
                page.Put(0, (h + 1) / 2, true);
            } else {
                page.Put(99, 0, false);
            }
            EXPECT_FALSE(Density(page, box));
        }
    }
}

// Bounds formed in 64 bits: the box (0, 0, 8000, 8000) has area 64 000 000,
// so 40 x area does not fit in 32 bits; low = 2 560 000, high = 25 600 000.
// Every row of the page is the same row buffer, with paperPerRow paper
// pixels among columns 0 to 7999, over 8001 counted rows.
TEST(HasReverseDensity, LargeBoxBoundsIn64Bits) {
    constexpr int32_t kSize = 8001;
    struct Case {
        int32_t paperPerRow;
        bool result;
    };
    for (const Case c : {Case{319, false}, Case{320, true}, Case{3199, true}, Case{3200, false}}) {
        SCOPED_TRACE("paper per row " + std::to_string(c.paperPerRow));
        std::vector<uint8_t> row(static_cast<size_t>(reverse::RowBytes(kSize)), 0xFF);
        std::vector<uint8_t *> table(kSize, row.data());
        for (int32_t x = 0; x < c.paperPerRow; ++x) reverse::ClearPixelBit(table.data(), x * 2, 0);
        reverse::ClearPixelBit(table.data(), 8000, 0);  // column x1: not counted
        EXPECT_EQ(reverse::HasReverseDensity(table.data(), kSize, kSize,
                                             RegionBox{0, 0, 8000, 8000}),
                  c.result);
    }
}

}  // namespace
