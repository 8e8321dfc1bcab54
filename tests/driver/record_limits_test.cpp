// SPDX-License-Identifier: BSD-2-Clause
// Records at the limits of their 32-bit fields, pages with one row or one
// column, and an outline longer than the trace's point list.
//
// Sizes are formed in 64 bits: the mask's table is a pointer per row, each
// mask row width / 8 + 1, the seed list 8 * min(16 * maxRegions, what the
// page can yield), the point list 8 * 4 * (width + height); a count that
// leaves 32 bits is refused like an exhausted heap. Where the honest size
// is too large to obtain here, the counting heap fails that one request,
// and the size it was asked for shows that nothing wrapped (with 32-bit
// sizes, as in WebAssembly, a size of 4 GiB or more is refused instead).
// Every call is handed a tiny guarded page, which the call must neither
// read past (the asan preset catches that) nor change.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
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
constexpr int32_t kPreset = 55;
constexpr int64_t kRefused = -1;  // LastRequestBytes of a request refused for its size

struct LimitCase {
    const char *name;
    int32_t width, height, maxRegions;
    int64_t failAt;      // request that the heap fails, 0 for none
    int result;
    bool countZeroed;    // regionCount set to 0 (else left at the preset)
    int64_t requests;    // requests the call made
    int64_t lastBytes;   // size of the last of them
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

class RecordLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RecordLimits, GiveTheirDefinedAnswerAndTouchNothing) {
    const LimitCase &c = GetParam();
    // One row of one ink byte: enough for every case that gets as far as
    // reading the page (width 1, height 1); the others stop before.
    TestBitmap page(8, 1, true);
    const TestBitmap original = page;

    ResetHeap(c.failAt);
    const CallOutcome out =
        CallReverseVideo({c.width, c.height, page.rows(), c.maxRegions, kPreset});
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.regionCount, c.countZeroed ? 0 : kPreset);
    EXPECT_EQ(HeapRequests(), c.requests);
    EXPECT_EQ(LastRequestBytes(), SizeOrRefused(c.lastBytes));
    EXPECT_EQ(HeapBlocksHeld(), 0);
    EXPECT_TRUE(out.recordIntact);
    EXPECT_TRUE(out.otherEntriesIntact);
    EXPECT_TRUE(page.GuardsIntact());
    EXPECT_EQ(PageDifference(page, original), "");
}

// Requests in order: mask table, one per mask row, edge extraction's block
// and table, seed list, point list.
INSTANTIATE_TEST_SUITE_P(
    Driver, RecordLimits,
    ::testing::Values(
        // No rows: the mask, edge extraction and the seed list are 0 bytes
        // (a page without rows yields no seed), then 4 * width leaves 32
        // bits and the point list is refused after the count was zeroed.
        LimitCase{"WidthMaxNoRows", kInt32Max, 0, 1, 0, 4, true, 5, kRefused},
        LimitCase{"WidthMaxNoRowsNoRoom", kInt32Max, 0, 0, 0, 4, true, 5, kRefused},
        LimitCase{"WidthMaxNoRowsLimitMax", kInt32Max, 0, kInt32Max, 0, 4, true, 5, kRefused},
        LimitCase{"WidthMaxNoRowsNegativeLimit", kInt32Max, 0, -1, 0, 4, false, 4, kRefused},
        // 4 * (width + height) at the edge of 32 bits: 2147483644 points
        // fit (the request is 8 times that), 2147483648 do not.
        LimitCase{"PointCountJustFits", kInt32Max / 4, 0, 1, 5, 4, true, 5,
                  int64_t{8} * 2147483644},
        LimitCase{"PointCountLeaves32Bits", kInt32Max / 4 + 1, 0, 1, 0, 4, true, 5, kRefused},
        // 4 * 2^30 is 2^32, which 32-bit arithmetic would wrap to an
        // empty list and a call that succeeds.
        LimitCase{"PointCountIsTwoTo32", 1 << 30, 0, 1, 0, 4, true, 5, kRefused},
        // A row of the widest page is 2^28 bytes; the call asks for it
        // before it reads a page byte, so a failure here reads nothing.
        LimitCase{"WidthMaxOneRow", kInt32Max, 1, 1, 2, 4, false, 2, int64_t{1} << 28},
        // The tallest pages: a table of 2^31 - 1 pointers, asked for first.
        LimitCase{"HeightMax", 0, kInt32Max, 1, 1, 4, false, 1, RowTableBytes(kInt32Max)},
        LimitCase{"WidthAndHeightMax", kInt32Max, kInt32Max, kInt32Max, 1, 4, false, 1,
                  RowTableBytes(kInt32Max)},
        // The empty page with every limit: a seed list of 16 * maxRegions
        // entries, capped at the 0 the page can yield, even where that
        // product leaves 32 bits.
        LimitCase{"EmptyLimitMin", 0, 0, kInt32Min, 0, 4, false, 4, kRefused},
        LimitCase{"EmptyLimitMinusOne", 0, 0, -1, 0, 4, false, 4, kRefused},
        LimitCase{"EmptyLimitZero", 0, 0, 0, 0, 0, true, 5, 0},
        LimitCase{"EmptyLimitMax", 0, 0, kInt32Max, 0, 0, true, 5, 0},
        LimitCase{"EmptySixteenTimesLimitLeaves32Bits", 0, 0, kInt32Max / 16 + 1, 0, 0, true, 5,
                  0},
        LimitCase{"EmptySixteenTimesLimitFits", 0, 0, kInt32Max / 16, 0, 0, true, 5, 0},
        // The one-pixel page: a mask row, then a point list of 8 points.
        LimitCase{"OnePixelLimitOne", 1, 1, 1, 0, 0, true, 6, 64},
        LimitCase{"OnePixelLimitZero", 1, 1, 0, 0, 0, true, 6, 64},
        LimitCase{"OnePixelLimitMax", 1, 1, kInt32Max, 0, 0, true, 6, 64},
        LimitCase{"OnePixelLimitMin", 1, 1, kInt32Min, 0, 4, false, 5, kRefused}),
    [](const ::testing::TestParamInfo<LimitCase> &param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------
// One row or one column and a long side: short-run closing sets every
// clear run across the short side, so nothing is left to trace.

struct ThinCase {
    const char *name;
    int32_t width, height;
};

void PrintTo(const ThinCase &c, std::ostream *os) { *os << c.name; }

class ThinPage : public ::testing::TestWithParam<ThinCase> {};

TEST_P(ThinPage, IsLeftAsItIs) {
    const ThinCase &c = GetParam();
    // All ink, then stretches of paper: long ink runs along the long side
    // with ends of every kind, spare bits set.
    TestBitmap original(c.width, c.height, true, true);
    for (int32_t i = 0; i < (c.width > c.height ? c.width : c.height); i += 997) {
        if (c.width > c.height)
            original.Fill(i, 0, i + 30, 0, false);
        else
            original.Fill(0, i, 0, i + 30, false);
    }
    for (const int32_t maxRegions : {1, kInt32Max}) {
        SCOPED_TRACE(maxRegions);
        TestBitmap page = original;
        ResetHeap();
        const CallOutcome out = CallReverseVideo(page, maxRegions);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.regionCount, 0);
        EXPECT_TRUE(out.recordIntact);
        EXPECT_TRUE(out.otherEntriesIntact);
        EXPECT_TRUE(page.GuardsIntact());
        EXPECT_EQ(HeapBlocksHeld(), 0);
        EXPECT_EQ(PageDifference(page, original), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Driver, ThinPage,
    ::testing::Values(ThinCase{"OneRow", 200000, 1}, ThinCase{"OneRowOddWidth", 131071, 1},
                      ThinCase{"OneColumn", 1, 200000}, ThinCase{"OneRowShort", 9, 1},
                      ThinCase{"OneColumnShort", 1, 9}),
    [](const ::testing::TestParamInfo<ThinCase> &param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------
// An outline longer than the point list.
//
// A comb: a thick ink area cut from below by eight paper slits 230 rows
// deep. Its outline runs in and out of every slit, some 5300 pixels, while
// the point list of the 600 x 460 page holds 4 * (600 + 460) = 4240
// entries. The trace fills the list: 4239 points, then the closing copy in
// its last entry, where the driver's length search must find it. The
// truncated outline is no frame; the block below the comb is still found,
// rewritten and reported.

constexpr Box kCombBlock{40, 310, 339, 429};

TestBitmap CombPage(int32_t slitWidth) {
    TestBitmap page(600, 460, false);
    page.Fill(20, 20, 579, 279, true);
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t middle = 55 + 70 * i;
        page.Fill(middle - slitWidth / 2, 32, middle + slitWidth / 2 - 1, 279, false);
    }
    DrawReverseBlock(page, kCombBlock, 1);
    return page;
}

TEST(Driver, OutlineLongerThanThePointListFillsItAndTheCallGoesOn) {
    for (const int32_t slitWidth : {12, 40}) {
        SCOPED_TRACE(slitWidth);
        const TestBitmap original = CombPage(slitWidth);
        const int32_t capacity = 4 * (original.width() + original.height());
        const FirstTrace trace = TraceFirstSeed(original);
        ASSERT_TRUE(trace.found);
        ASSERT_EQ(trace.points.size(), static_cast<size_t>(capacity - 1)) << "the list is not full";
        ASSERT_EQ(trace.isFrame, 0);
        ASSERT_TRUE(PaperShareAccepted(original, kCombBlock));

        TestBitmap page = original;
        ResetHeap();
        const CallOutcome out = CallReverseVideo(page, 4);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.rects, std::vector<RectTuple>{ReportedRect(kCombBlock)});
        EXPECT_TRUE(out.otherEntriesIntact);
        EXPECT_TRUE(page.GuardsIntact());
        EXPECT_EQ(HeapBlocksHeld(), 0);
        EXPECT_EQ(PageDifference(page, ExpectedPage(original, {kCombBlock}, 1)), "");
    }
}

}  // namespace
}  // namespace reverse_test
