// SPDX-License-Identifier: BSD-2-Clause
// Block inversion, the reference examples: the full outline ring of a 300 x
// 100 block goes by columns, the same block turned goes by rows, and a
// square box goes by rows. Each result is checked over the whole page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "correct/correct.h"
#include "support/stage_helpers.h"
#include "support/stage_invert.h"
#include "support/test_bitmap.h"

namespace {

using reverse::RegionBox;
using reverse_test::BlockPage;
using reverse_test::RingPoints;
using reverse_test::RunInvert;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

enum class Change { kUnchanged, kPaper, kFlipped };

// The page after the inversion, each pixel from the class that classify
// gives it.
template <typename Classify>
TestBitmap Expected(const TestBitmap &before, Classify classify) {
    TestBitmap page = before;
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x) switch (classify(x, y)) {
            case Change::kUnchanged: break;
            case Change::kPaper: page.Put(x, y, false); break;
            case Change::kFlipped: page.Put(x, y, !before.Get(x, y)); break;
            }
    return page;
}

// The block covers columns 100 to 399 and rows 50 to 149; the points are
// its outline ring. The page is 412 x 163, so the lines just outside the
// block and the corners beyond it are in the page.
TEST(InvertRegion, RingByColumnsExample) {
    const RegionBox box{100, 50, 399, 149};
    TestBitmap page = BlockPage(412, 163, box, 21);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, RingPoints(100, 50, 399, 149), box, 412), 0);

    const TestBitmap expected = Expected(before, [](int32_t x, int32_t y) {
        if (In(x, 100, 399) && (y == 49 || y == 150)) return Change::kPaper;
        if (In(y, 50, 149)) {
            if (In(x, 99, 109)) return Change::kPaper;     // leading wipe
            if (In(x, 110, 389)) return Change::kFlipped;
            if (In(x, 390, 400)) return Change::kPaper;    // trailing wipe
        }
        return Change::kUnchanged;  // (99, 49), (400, 49), (99, 150), (400, 150) among them
    });
    EXPECT_TRUE(SameBitmap(page, expected));
    // The light content inside came out as ink and the ground as paper.
    for (const reverse_test::Pair &p : {reverse_test::Pair{150, 80}, reverse_test::Pair{300, 120},
                                       reverse_test::Pair{110, 50}, reverse_test::Pair{389, 149}})
        EXPECT_NE(page.Get(p.first, p.second), before.Get(p.first, p.second))
            << "(" << p.first << "," << p.second << ") not flipped";
}

// The same block turned: columns 50 to 149, rows 100 to 399.
TEST(InvertRegion, RingByRowsExample) {
    const RegionBox box{50, 100, 149, 399};
    TestBitmap page = BlockPage(163, 412, box, 22);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, RingPoints(50, 100, 149, 399), box, 412), 0);

    const TestBitmap expected = Expected(before, [](int32_t x, int32_t y) {
        if (In(y, 100, 399) && (x == 49 || x == 150)) return Change::kPaper;
        if (In(x, 50, 149)) {
            if (In(y, 99, 109)) return Change::kPaper;
            if (In(y, 110, 389)) return Change::kFlipped;
            if (In(y, 390, 400)) return Change::kPaper;
        }
        return Change::kUnchanged;
    });
    EXPECT_TRUE(SameBitmap(page, expected));
}

// A square box (x1 - x0 = y1 - y0 = 130) goes by rows: the ten rows at
// each end are wiped and the ten columns at each end flipped, and its span
// tables have one entry per row of the 200 x 180 page.
TEST(InvertRegion, SquareBoxGoesByRows) {
    const RegionBox box{20, 20, 150, 150};
    TestBitmap page = BlockPage(200, 180, box, 23);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, RingPoints(20, 20, 150, 150), box, 180), 0);

    const TestBitmap expected = Expected(before, [](int32_t x, int32_t y) {
        if (In(y, 20, 150) && (x == 19 || x == 151)) return Change::kPaper;
        if (In(x, 20, 150)) {
            if (In(y, 19, 29)) return Change::kPaper;
            if (In(y, 30, 140)) return Change::kFlipped;
            if (In(y, 141, 151)) return Change::kPaper;
        }
        return Change::kUnchanged;
    });
    EXPECT_TRUE(SameBitmap(page, expected));
}

// One box wider than tall by one pixel goes by columns.
TEST(InvertRegion, OneWiderGoesByColumns) {
    const RegionBox box{20, 20, 151, 150};
    TestBitmap page = BlockPage(200, 180, box, 24);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, RingPoints(20, 20, 151, 150), box, 200), 0);

    const TestBitmap expected = Expected(before, [](int32_t x, int32_t y) {
        if (In(x, 20, 151) && (y == 19 || y == 151)) return Change::kPaper;
        if (In(y, 20, 150)) {
            if (In(x, 19, 29)) return Change::kPaper;
            if (In(x, 30, 141)) return Change::kFlipped;
            if (In(x, 142, 152)) return Change::kPaper;
        }
        return Change::kUnchanged;
    });
    EXPECT_TRUE(SameBitmap(page, expected));
}

}  // namespace
