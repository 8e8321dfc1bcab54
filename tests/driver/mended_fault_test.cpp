// SPDX-License-Identifier: BSD-2-Clause
// The inversion of an accepted block is given every recorded point of its
// trace, the last one included. The frame test and the box see all but the
// last, which leaves the accepted blocks and their rectangles as they were;
// but a line whose only point at one end is the trace's last point must
// still be rewritten whole, or a dark line is left across the block.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "reverse.h"
#include "support/counting_heap.h"
#include "support/driver_pages.h"
#include "support/driver_stages.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

// ---------------------------------------------------------------------
// The full outline ring: a block over columns 100..399 and rows 50..149.

constexpr Box kRingBlock{100, 50, 399, 149};

// The block with light letters inside and, just outside its rim, ink
// dashes of at most 9 pixels: short-run closing removes them from the
// mask, so the block's outline stays the plain ring, while in the page they
// show which pixels the rewrite makes paper and which it leaves alone.
// Among them are ink at (399, 150) and (400, 149), and at the four pixels
// diagonally off the block's corners.
TestBitmap RingPage(int32_t width, int32_t height) {
    TestBitmap page(width, height, false);
    DrawReverseBlock(page, kRingBlock, 3);
    for (const int32_t y : {49, 150}) {
        page.Fill(96, y, 104, y, true);
        page.Fill(240, y, 246, y, true);
        page.Fill(395, y, 403, y, true);
    }
    // The last dash stops short so that, with the corner pixel below it,
    // it still makes a run of 9 whichever pass of the closing comes first.
    for (const int32_t x : {99, 400}) {
        for (int32_t y = 51; y <= 131; y += 10) page.Fill(x, y, x, y + 8, true);
        page.Fill(x, 142, x, 149, true);
    }
    return page;
}

struct RingCase {
    const char *name;
    int32_t width, height;
    bool turned;  // the page turned about its diagonal: the block goes by rows
};

void PrintTo(const RingCase &c, std::ostream *os) { *os << c.name; }

class RingExample : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingExample, HoldsEndToEnd) {
    const RingCase &c = GetParam();
    TestBitmap wide = RingPage(c.width, c.height);
    const TestBitmap original = c.turned ? Transposed(wide) : wide;
    const Box block = c.turned ? Transposed(kRingBlock) : kRingBlock;
    // Pixel (x, y) in the block's wide orientation.
    auto at = [&](const TestBitmap &page, int32_t x, int32_t y) {
        return c.turned ? page.Get(y, x) : page.Get(x, y);
    };

    // The page is built as intended: the dashes vanish from the closed
    // mask, which is then clear only inside the block; the block qualifies.
    const TestBitmap closed = ClosedMask(original);
    for (int32_t y = 0; y < original.height(); ++y)
        for (int32_t x = 0; x < original.width(); ++x) {
            const bool inside = x >= block.x0 && x <= block.x1 && y >= block.y0 && y <= block.y1;
            if (!inside) {
                ASSERT_TRUE(closed.Get(x, y)) << x << "," << y;
            }
        }
    ASSERT_TRUE(PaperShareAccepted(original, block));
    for (const auto &[x, y] : {std::pair{399, 150}, std::pair{400, 149}, std::pair{99, 49},
                               std::pair{400, 49}, std::pair{99, 150}, std::pair{400, 150}})
        ASSERT_TRUE(at(original, x, y)) << x << "," << y;
    // The trace ends at the corner opposite its seed.
    const FirstTrace trace = TraceFirstSeed(original);
    ASSERT_TRUE(trace.found);
    ASSERT_EQ(trace.points.size(), 796u);
    ASSERT_EQ(trace.points.back().x, block.x1);
    ASSERT_EQ(trace.points.back().y, block.y1);

    TestBitmap page = original;
    ResetHeap();
    const CallOutcome out = CallReverseVideo(page, 3);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.regionCount, 1);
    EXPECT_EQ(out.rects, std::vector<RectTuple>{ReportedRect(block)});
    EXPECT_EQ(HeapBlocksHeld(), 0);

    // The result table, pixel by pixel, in the wide orientation.
    int64_t wrong = 0;
    for (int32_t y = 0; y < 152; ++y)
        for (int32_t x = 0; x < 402; ++x) {
            const bool before = at(original, x, y);
            bool expected = before;
            if ((y == 49 || y == 150) && x >= 100 && x <= 399) expected = false;
            if (y >= 50 && y <= 149) {
                if (x >= 99 && x <= 109) expected = false;
                if (x >= 110 && x <= 389) expected = !before;
                if (x >= 390 && x <= 400) expected = false;
            }
            if (at(page, x, y) != expected && wrong++ < 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is "
                              << (at(page, x, y) ? "ink" : "paper");
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(at(page, 399, 150));
    for (int32_t y = 50; y <= 149; ++y) EXPECT_FALSE(at(page, 400, y)) << y;
    for (const auto &[x, y] :
         {std::pair{99, 49}, std::pair{400, 49}, std::pair{99, 150}, std::pair{400, 150}})
        EXPECT_TRUE(at(page, x, y)) << x << "," << y;
    // Beyond the table's frame, too, nothing changed.
    EXPECT_EQ(PageDifference(page, ExpectedPage(original, {block}, 1)), "");
}

INSTANTIATE_TEST_SUITE_P(
    MendedFault, RingExample,
    ::testing::Values(RingCase{"SmallestPage", 402, 152, false},
                      RingCase{"LargerPage", 520, 260, false},
                      RingCase{"TurnedGoesByRows", 402, 152, true}),
    [](const ::testing::TestParamInfo<RingCase> &param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------
// A block whose trace ends alone at the bottom of a middle column.
//
// The trace starts at the top-left corner and runs as two fronts, along
// the top side and down the left side. A paper bay cut into the left side
// lengthens the left front by twice its depth, so the fronts meet on the
// bottom side that many columns left of the bottom-right corner: the last
// traced point is then the only bottom point of a column in the middle of
// the block. The bay is 12 rows tall, so its inner edge is no thick column.

constexpr Box kNotchedBlock{40, 30, 339, 159};
constexpr Box kBay{40, 90, 79, 101};  // 40 columns deep, 12 rows tall

TestBitmap NotchedPage() {
    TestBitmap page(420, 220, false);
    DrawReverseBlock(page, kNotchedBlock, 1, &kBay);
    page.Fill(kBay.x0, kBay.y0, kBay.x1, kBay.y1, false);
    DrawText(page, 40, 190, 30, 2);
    return page;
}

TEST(MendedFault, LastTracedPointAloneAtTheBottomOfAColumnLeavesNoDarkLine) {
    const TestBitmap original = NotchedPage();
    const Box &b = kNotchedBlock;

    const FirstTrace trace = TraceFirstSeed(original);
    ASSERT_TRUE(trace.found);
    ASSERT_EQ(trace.isFrame, 1);
    ASSERT_EQ(trace.box.x0, b.x0);
    ASSERT_EQ(trace.box.y0, b.y0);
    ASSERT_EQ(trace.box.x1, b.x1);
    ASSERT_EQ(trace.box.y1, b.y1);
    ASSERT_TRUE(PaperShareAccepted(original, b));
    const reverse::PixelPoint last = trace.points.back();
    ASSERT_EQ(last.y, b.y1);
    ASSERT_GT(last.x, b.x0 + 10);
    ASSERT_LT(last.x, b.x1 - 10);
    int32_t lowestOthers = -1;
    for (size_t i = 0; i + 1 < trace.points.size(); ++i)
        if (trace.points[i].x == last.x && trace.points[i].y > lowestOthers)
            lowestOthers = trace.points[i].y;
    ASSERT_GE(lowestOthers, 0);
    ASSERT_LT(lowestOthers, last.y) << "the last point is not alone at its column's bottom";
    // The column is mostly dark ground: left alone, it would show.
    int32_t inkInColumn = 0;
    for (int32_t y = b.y0; y <= b.y1; ++y) inkInColumn += original.Get(last.x, y) ? 1 : 0;
    ASSERT_GT(inkInColumn, (b.y1 - b.y0) / 2);

    TestBitmap page = original;
    ResetHeap();
    const CallOutcome out = CallReverseVideo(page, 2);
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.regionCount, 1);
    EXPECT_EQ(out.rects, std::vector<RectTuple>{ReportedRect(b)});
    EXPECT_EQ(HeapBlocksHeld(), 0);

    // The whole column is flipped, ends included, and the pixels beyond
    // its ends are paper.
    for (int32_t y = b.y0; y <= b.y1; ++y)
        EXPECT_EQ(page.Get(last.x, y), !original.Get(last.x, y)) << "row " << y;
    EXPECT_FALSE(page.Get(last.x, b.y0 - 1));
    EXPECT_FALSE(page.Get(last.x, b.y1 + 1));
    // Every column of the box spans the block from top to bottom, the
    // bay's columns included (their topmost and bottommost points are the
    // block's top and bottom sides), so the block is rewritten like a
    // plain rectangle.
    EXPECT_EQ(PageDifference(page, ExpectedPage(original, {b}, 1)), "");
}

}  // namespace
}  // namespace reverse_test
