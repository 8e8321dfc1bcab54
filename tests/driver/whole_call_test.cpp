// SPDX-License-Identifier: BSD-2-Clause
// Whole calls of ReverseVideo: what the call does with the record's sizes
// and limits, which blocks it rewrites and reports, and in what order.
// Expected pages are built independently: the original page with each
// accepted block rewritten as a rectangular rim dictates (flip the block
// along its longer axis, paper beyond each span end, the eleven end lines
// wiped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "reverse.h"
#include "support/counting_heap.h"
#include "support/driver_pages.h"
#include "support/driver_stages.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

TestBitmap PageWithBlocks(int32_t width, int32_t height, const std::vector<Box> &blocks) {
    TestBitmap page(width, height, false);
    uint32_t seed = 0;
    for (const Box &b : blocks) DrawReverseBlock(page, b, seed++);
    return page;
}

// Runs a call on a copy of page and checks what every successful call
// must show: result 0, the record and the unwritten entries untouched,
// nothing left held. Returns the outcome and the rewritten page.
struct CallRun {
    CallOutcome outcome;
    TestBitmap page;
};

CallRun SuccessfulRun(const TestBitmap &page, int32_t maxRegions) {
    CallRun run{{}, page};
    ResetHeap();
    run.outcome = CallReverseVideo(run.page, maxRegions);
    EXPECT_EQ(run.outcome.result, 0);
    EXPECT_TRUE(run.outcome.otherEntriesIntact);
    EXPECT_TRUE(run.outcome.recordIntact);
    EXPECT_TRUE(run.page.GuardsIntact());
    EXPECT_EQ(HeapBlocksHeld(), 0);
    return run;
}

// ---------------------------------------------------------------------
// Pages on which nothing qualifies.

struct UntouchedCase {
    const char *name;
    TestBitmap (*make)();
};

void PrintTo(const UntouchedCase &c, std::ostream *os) { *os << c.name; }

class UntouchedPage : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(UntouchedPage, ResultZeroCountZeroPageUnchanged) {
    const TestBitmap original = GetParam().make();
    const CallRun run = SuccessfulRun(original, 4);
    EXPECT_EQ(run.outcome.regionCount, 0);
    EXPECT_TRUE(run.outcome.rects.empty());
    EXPECT_EQ(PageDifference(run.page, original), "");
}

INSTANTIATE_TEST_SUITE_P(
    WholeCall, UntouchedPage,
    ::testing::Values(
        UntouchedCase{"BlankPage", [] { return TestBitmap(300, 200, false); }},
        // The whole page is one thick ink area: its outline is the page's
        // border, a frame with no paper inside.
        UntouchedCase{"AllInk", [] { return TestBitmap(300, 200, true); }},
        UntouchedCase{"TextRulesAndDecoys", [] { return ClutterPage(420, 260); }},
        UntouchedCase{"TextRulesAndDecoysOddWidth", [] { return ClutterPage(413, 257); }},
        UntouchedCase{"TextOnly", [] { return ClutterPage(380, 60); }},
        UntouchedCase{"MultiBlockDecoysAlone",
                      [] {
                          // Everything of the five-block page but its blocks.
                          Scene s = MultiBlockScene();
                          for (const Box &b : s.blocks) s.page.Fill(b.x0, b.y0, b.x1, b.y1, false);
                          return s.page;
                      }},
        // A block whose paper share is far under 4 %: a single letter.
        UntouchedCase{"TooLittlePaper",
                      [] {
                          TestBitmap p(400, 200, false);
                          p.Fill(50, 40, 349, 139, true);
                          DrawGlyph(p, 180, 80, 0, false);
                          return p;
                      }},
        // More than 40 % paper: an ink frame around a paper field.
        UntouchedCase{"TooMuchPaper",
                      [] {
                          TestBitmap p(400, 200, false);
                          DrawOpenFrame(p, {50, 40, 349, 159}, 20);
                          return p;
                      }}),
    [](const ::testing::TestParamInfo<UntouchedCase> &param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------
// Record sizes and limits.

TEST(WholeCall, EmptyPagesSucceedWithNothingReported) {
    const struct {
        int32_t width, height, maxRegions;
    } cases[] = {{0, 0, 1}, {0, 7, 1}, {9, 0, 3}, {0, 300, 5}, {300, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TestBitmap page(c.width, c.height, true, true);
        const TestBitmap original = page;
        ResetHeap();
        const CallOutcome out = CallReverseVideo(page, c.maxRegions);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.regionCount, 0);
        EXPECT_TRUE(out.otherEntriesIntact);
        EXPECT_TRUE(out.recordIntact);
        EXPECT_TRUE(page == original);
        EXPECT_TRUE(page.GuardsIntact());
        EXPECT_EQ(HeapBlocksHeld(), 0);
    }
}

TEST(WholeCall, NegativeWidthOrHeightIsRefusedWithNothingWritten) {
    TestBitmap page = PageWithBlocks(300, 200, {{20, 20, 279, 129}});
    const TestBitmap original = page;
    const struct {
        int32_t width, height;
    } cases[] = {{-1, 200}, {300, -1}, {-1, -1}, {kInt32Min, 200}, {300, kInt32Min}, {-8, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ResetHeap();
        const CallOutcome out = CallReverseVideo({c.width, c.height, page.rows(), 4, 77});
        EXPECT_EQ(out.result, 4);
        EXPECT_EQ(out.regionCount, 77);
        EXPECT_TRUE(out.otherEntriesIntact);
        EXPECT_TRUE(out.recordIntact);
        EXPECT_EQ(HeapBlocksHeld(), 0);
        EXPECT_EQ(PageDifference(page, original), "");
    }
}

TEST(WholeCall, NegativeMaxRegionsIsRefusedAfterTheMaskIsBuiltAndReleased) {
    TestBitmap page = PageWithBlocks(300, 200, {{20, 20, 279, 129}});
    const TestBitmap original = page;
    for (const int32_t maxRegions : {-1, -16, kInt32Min}) {
        SCOPED_TRACE(maxRegions);
        ResetHeap();
        const CallOutcome out = CallReverseVideo(page, maxRegions, 31);
        EXPECT_EQ(out.result, 4);
        EXPECT_EQ(out.regionCount, 31);
        EXPECT_TRUE(out.otherEntriesIntact);
        EXPECT_TRUE(out.recordIntact);
        // The mask's table and rows, and the edge extraction's scratch
        // bitmap, were obtained before the seed list was refused.
        EXPECT_GE(HeapRequests(), page.height() + 3);
        EXPECT_EQ(HeapBlocksHeld(), 0);
        EXPECT_EQ(PageDifference(page, original), "");
    }
}

TEST(WholeCall, ZeroMaxRegionsReportsAndRewritesNothing) {
    const TestBitmap original = PageWithBlocks(300, 200, {{20, 20, 279, 129}});
    ASSERT_TRUE(PaperShareAccepted(original, {20, 20, 279, 129}));
    const CallRun run = SuccessfulRun(original, 0);
    EXPECT_EQ(run.outcome.regionCount, 0);
    EXPECT_EQ(PageDifference(run.page, original), "");
    // A call that is allowed one block rewrites it: the page qualifies.
    const CallRun allowed = SuccessfulRun(original, 1);
    EXPECT_EQ(allowed.outcome.regionCount, 1);
}

// ---------------------------------------------------------------------
// Single blocks: the rewrite and the reported rectangle.

struct BlockCase {
    const char *name;
    int32_t width, height;
    Box block;
    RectTuple reported;
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

class SingleBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SingleBlock, IsRewrittenAndReportedOnce) {
    const BlockCase &c = GetParam();
    const TestBitmap original = PageWithBlocks(c.width, c.height, {c.block});
    ASSERT_TRUE(PaperShareAccepted(original, c.block));
    const FirstTrace trace = TraceFirstSeed(original);
    ASSERT_TRUE(trace.found);
    ASSERT_EQ(trace.isFrame, 1);

    const CallRun run = SuccessfulRun(original, 8);
    EXPECT_EQ(run.outcome.regionCount, 1);
    EXPECT_EQ(run.outcome.rects, std::vector<RectTuple>{c.reported});
    EXPECT_EQ(PageDifference(run.page, ExpectedPage(original, {c.block}, 1)), "");
}

INSTANTIATE_TEST_SUITE_P(
    WholeCall, SingleBlock,
    ::testing::Values(
        BlockCase{"WideGoesByColumns", 520, 260, {100, 50, 399, 149}, {100, 50, 400, 150}},
        BlockCase{"TallGoesByRows", 260, 520, {50, 100, 149, 399}, {50, 100, 150, 400}},
        // Columns 100..300, rows 50..250: right and bottom one past the end.
        BlockCase{"SquareGoesByRows", 420, 320, {100, 50, 300, 250}, {100, 50, 301, 251}},
        BlockCase{"WidthExtent121", 300, 200, {30, 30, 151, 109}, {30, 30, 152, 110}},
        BlockCase{"HeightExtent121", 200, 300, {30, 30, 89, 151}, {30, 30, 90, 152}},
        BlockCase{"TouchesTopLeftCorner", 300, 200, {0, 0, 199, 99}, {0, 0, 200, 100}},
        BlockCase{"TouchesBottomRightCorner", 300, 200, {100, 100, 299, 199},
                  {100, 100, 300, 200}},
        BlockCase{"TallTouchesTopAndBottom", 200, 300, {40, 0, 169, 299}, {40, 0, 170, 300}},
        BlockCase{"OddWidthPage", 333, 211, {17, 23, 321, 150}, {17, 23, 322, 151}}),
    [](const ::testing::TestParamInfo<BlockCase> &param_info) { return param_info.param.name; });

// The size test reads the box of the trace's first n - 1 points: the box
// must be more than 120 across in x or in y (at least 122 pixels).
struct SizeCase {
    int32_t blockWidth, blockHeight;
    bool accepted;
};

void PrintTo(const SizeCase &c, std::ostream *os) {
    *os << c.blockWidth << " x " << c.blockHeight;
}

class SizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTest, ExtentOf121PassesAnd120Fails) {
    const SizeCase &c = GetParam();
    const Box block{30, 30, 30 + c.blockWidth - 1, 30 + c.blockHeight - 1};
    const TestBitmap original = PageWithBlocks(220, 220, {block});
    ASSERT_TRUE(PaperShareAccepted(original, block));
    // The candidate reaches the size test: it is a frame, and its box
    // (from the points the size test sees) is the block's.
    const FirstTrace trace = TraceFirstSeed(original);
    ASSERT_TRUE(trace.found);
    ASSERT_EQ(trace.isFrame, 1);
    ASSERT_EQ(trace.box.x0, block.x0);
    ASSERT_EQ(trace.box.y0, block.y0);
    ASSERT_EQ(trace.box.x1, block.x1);
    ASSERT_EQ(trace.box.y1, block.y1);

    const CallRun run = SuccessfulRun(original, 2);
    if (c.accepted) {
        EXPECT_EQ(run.outcome.regionCount, 1);
        EXPECT_EQ(run.outcome.rects, std::vector<RectTuple>{ReportedRect(block)});
        EXPECT_EQ(PageDifference(run.page, ExpectedPage(original, {block}, 1)), "");
    } else {
        EXPECT_EQ(run.outcome.regionCount, 0);
        EXPECT_EQ(PageDifference(run.page, original), "");
    }
}

INSTANTIATE_TEST_SUITE_P(WholeCall, SizeTest,
                         ::testing::Values(SizeCase{121, 100, false}, SizeCase{122, 100, true},
                                           SizeCase{100, 121, false}, SizeCase{100, 122, true},
                                           SizeCase{121, 121, false}, SizeCase{122, 122, true},
                                           SizeCase{122, 60, true}, SizeCase{60, 122, true},
                                           SizeCase{121, 60, false}),
                         [](const ::testing::TestParamInfo<SizeCase> &param_info) {
                             return std::to_string(param_info.param.blockWidth) + "x" +
                                    std::to_string(param_info.param.blockHeight);
                         });

TEST(WholeCall, BlockWithSeveralSeedsIsReportedOnce) {
    const Box block{40, 30, 339, 159};
    const TestBitmap original = PageWithBlocks(400, 200, {block});
    // Its rim gives a seed at the start of each side: two in the row pass,
    // two in the column pass.
    const FirstTrace trace = TraceFirstSeed(original);
    int32_t onRim = 0;
    for (const auto &s : trace.seeds)
        if (s.x == block.x0 || s.x == block.x1 || s.y == block.y0 || s.y == block.y1) ++onRim;
    ASSERT_GE(onRim, 4);

    const CallRun run = SuccessfulRun(original, 10);
    EXPECT_EQ(run.outcome.regionCount, 1);
    EXPECT_EQ(run.outcome.rects, std::vector<RectTuple>{ReportedRect(block)});
    EXPECT_EQ(PageDifference(run.page, ExpectedPage(original, {block}, 1)), "");
}

// ---------------------------------------------------------------------
// Several blocks and the caller's limit.

TEST(WholeCall, OneAllowedOfTwoRewritesTheFirstFoundAndStops) {
    const Box first{20, 20, 219, 119};
    const Box second{240, 60, 399, 249};
    const TestBitmap original = PageWithBlocks(420, 280, {second, first});
    const CallRun run = SuccessfulRun(original, 1);
    EXPECT_EQ(run.outcome.regionCount, 1);
    EXPECT_EQ(run.outcome.rects, std::vector<RectTuple>{ReportedRect(first)});
    EXPECT_EQ(PageDifference(run.page, ExpectedPage(original, {first}, 1)), "");
    // The loop ends with the first block: the mask (table and rows), edge
    // extraction (two), the seed and point lists, then one trace queue,
    // the frame test's two count arrays and the inversion's two tables.
    EXPECT_EQ(HeapRequests(), original.height() + 10);

    const CallRun both = SuccessfulRun(original, 2);
    EXPECT_EQ(both.outcome.rects,
              (std::vector<RectTuple>{ReportedRect(first), ReportedRect(second)}));
    EXPECT_EQ(PageDifference(both.page, ExpectedPage(original, {first, second}, 2)), "");
}

class AllowedBlocks : public ::testing::TestWithParam<int32_t> {};

TEST_P(AllowedBlocks, TheFirstFoundBlocksUpToTheLimitAreRewritten) {
    const int32_t maxRegions = GetParam();
    const Scene scene = MultiBlockScene();
    for (const Box &b : scene.blocks) ASSERT_TRUE(PaperShareAccepted(scene.page, b));
    const size_t expected = std::min<size_t>(static_cast<size_t>(maxRegions), scene.blocks.size());

    const CallRun run = SuccessfulRun(scene.page, maxRegions);
    EXPECT_EQ(run.outcome.regionCount, static_cast<int32_t>(expected));
    EXPECT_EQ(run.outcome.rects, ReportedRects(scene.blocks, expected));
    EXPECT_EQ(PageDifference(run.page, ExpectedPage(scene.page, scene.blocks, expected)), "");
}

INSTANTIATE_TEST_SUITE_P(WholeCall, AllowedBlocks, ::testing::Values(1, 2, 3, 4, 5, 6, 40));

TEST(WholeCall, HugeMaxRegionsGivesTheSameResultsAsAModestOne) {
    const Scene scene = MultiBlockScene();
    const CallRun modest = SuccessfulRun(scene.page, 10);
    ASSERT_EQ(modest.outcome.regionCount, 5);
    for (const int32_t maxRegions : {kInt32Max, kInt32Max / 16 + 1, kInt32Max - 15, 1 << 27}) {
        SCOPED_TRACE(maxRegions);
        const CallRun huge = SuccessfulRun(scene.page, maxRegions);
        EXPECT_EQ(huge.outcome.regionCount, modest.outcome.regionCount);
        EXPECT_EQ(huge.outcome.rects, modest.outcome.rects);
        EXPECT_TRUE(huge.page == modest.page) << PageDifference(huge.page, modest.page);
    }
}

// The seed list holds 16 entries per allowed block, but never more than
// the page can yield: height * ((width + 1) / 52) + width * ((height + 1) /
// 52). Failing the seed-list request shows its size.
TEST(WholeCall, SeedListIsCappedAtWhatThePageCanYield) {
    const Scene scene = MultiBlockScene();
    const int32_t w = scene.page.width();
    const int32_t h = scene.page.height();
    const int64_t cap = int64_t{h} * ((w + 1) / 52) + int64_t{w} * ((h + 1) / 52);
    const struct {
        int32_t maxRegions;
        int64_t entries;
    } cases[] = {{kInt32Max, cap}, {kInt32Max / 16 + 1, cap}, {3, 48}, {1, 16},
                 {static_cast<int32_t>(cap / 16), cap / 16 * 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxRegions);
        TestBitmap page = scene.page;
        // The table, the rows, the edge extraction's block and table, then
        // the seed list.
        ResetHeap(h + 4);
        const CallOutcome out = CallReverseVideo(page, c.maxRegions);
        EXPECT_EQ(out.result, 4);
        EXPECT_EQ(HeapRequests(), h + 4);
        EXPECT_EQ(LastRequestBytes(), 8 * c.entries);
        EXPECT_EQ(HeapBlocksHeld(), 0);
        EXPECT_TRUE(page == scene.page);
    }
}

// ---------------------------------------------------------------------
// The page's memory layout.

// Spare bits after the last pixel of a row hold no pixel: the call keeps
// them and never lets them change a result.
TEST(WholeCall, SpareBitsAreKeptAndNeverChangeResults) {
    const std::vector<Box> blocks = {{150, 30, 402, 129},   // reaches the last column
                                     {20, 140, 149, 259}};  // reaches the last row
    CallOutcome reference;
    TestBitmap referencePixels(0, 0, false);
    for (int variant = 0; variant < 5; ++variant) {
        SCOPED_TRACE(variant);
        TestBitmap page(403, 260, false, variant == 1);
        uint32_t seed = 0;
        for (const Box &b : blocks) DrawReverseBlock(page, b, seed++);
        if (variant == 2) page.RandomizeSpareBits(7);
        if (variant >= 3) {
            // Spare bits that continue the last column, or oppose it: read
            // as pixels, either would lengthen or end the rows' runs.
            for (int32_t y = 0; y < page.height(); ++y)
                for (int32_t x = 403; x < 408; ++x)
                    page.Put(x, y, page.Get(402, y) == (variant == 3));
        }
        const TestBitmap original = page;
        const CallRun run = SuccessfulRun(original, 4);
        EXPECT_EQ(run.outcome.regionCount, 2);
        EXPECT_EQ(run.outcome.rects, ReportedRects(blocks, 2));
        // Bytes are compared whole: the spare bits must be the input's.
        EXPECT_EQ(PageDifference(run.page, ExpectedPage(original, blocks, 2)), "");
        if (variant == 0) {
            reference = run.outcome;
            referencePixels = run.page;
        } else {
            EXPECT_EQ(run.outcome.rects, reference.rects);
            for (int32_t y = 0; y < page.height(); ++y)
                for (int32_t x = 0; x < page.width(); ++x)
                    ASSERT_EQ(run.page.Get(x, y), referencePixels.Get(x, y)) << x << "," << y;
        }
    }
}

// Rows reached only through their pointers: packed back to back in a
// shuffled order (so a byte written past a row lands in another row), or
// spaced with padding that must stay as it is.
TEST(WholeCall, RowsInAnyOrderInMemoryGiveTheSameResult) {
    const Scene scene = MultiBlockScene();
    const CallRun reference = SuccessfulRun(scene.page, 8);
    ASSERT_EQ(reference.outcome.regionCount, 5);

    const int32_t w = scene.page.width();
    const int32_t h = scene.page.height();
    const size_t rowBytes = static_cast<size_t>(scene.page.rowBytes());
    std::vector<size_t> order(static_cast<size_t>(h));
    std::iota(order.begin(), order.end(), size_t{0});
    std::mt19937 random(12345);
    std::shuffle(order.begin(), order.end(), random);

    for (const size_t padding : {size_t{0}, size_t{5}}) {
        SCOPED_TRACE(padding);
        const size_t stride = rowBytes + padding;
        std::vector<unsigned char> arena(stride * static_cast<size_t>(h) + 16, 0xA5);
        std::vector<unsigned char *> table(static_cast<size_t>(h));
        TestBitmap source = scene.page;
        for (int32_t y = 0; y < h; ++y) {
            table[static_cast<size_t>(y)] = arena.data() + order[static_cast<size_t>(y)] * stride;
            std::memcpy(table[static_cast<size_t>(y)], source.rows()[y], rowBytes);
        }
        ResetHeap();
        const CallOutcome out = CallReverseVideo({w, h, table.data(), 8});
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.regionCount, reference.outcome.regionCount);
        EXPECT_EQ(out.rects, reference.outcome.rects);
        EXPECT_EQ(HeapBlocksHeld(), 0);
        TestBitmap result = reference.page;
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(result.rows()[y], table[static_cast<size_t>(y)], rowBytes);
        EXPECT_EQ(PageDifference(result, reference.page), "");
        for (int32_t slot = 0; slot < h; ++slot)
            for (size_t i = rowBytes; i < stride; ++i)
                ASSERT_EQ(arena[static_cast<size_t>(slot) * stride + i], 0xA5);
        for (size_t i = stride * static_cast<size_t>(h); i < arena.size(); ++i)
            ASSERT_EQ(arena[i], 0xA5);
    }
}

}  // namespace
}  // namespace reverse_test
