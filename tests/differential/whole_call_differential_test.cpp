// SPDX-License-Identifier: BSD-2-Clause
// ReverseVideo against its per-pixel reference: the same result, block
// count and rectangles, the same page bytes (spare bits included) and the
// same memory requests, on pages of every width from 0 to 200 and every
// height from 0 to 120, on larger pages with blocks flush with every edge
// and corner, and with each request of the call made to fail in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "differential/differential_support.h"
#include "reference/reference.h"
#include "reverse.h"
#include "support/counting_heap.h"
#include "support/driver_pages.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

namespace ref = reverse::reference;

constexpr RegionRect kUnwritten{-1, -2, -3, -4};
constexpr int32_t kPresetRegionCount = -5;

struct WholeRun {
    int result;
    int32_t regionCount;
    std::vector<RectTuple> regions;  // the whole array, unwritten entries too
    HeapUse heap;
};

WholeRun RunCall(bool reference, ScatteredPage &page, int32_t maxRegions, int64_t failAt) {
    std::vector<RegionRect> regions(static_cast<size_t>(std::max(maxRegions, 0)) + 2, kUnwritten);
    ReverseVideoPage record{};
    record.width = page.width();
    record.height = page.height();
    record.rows = page.rows();
    record.maxRegions = maxRegions;
    record.regionCount = kPresetRegionCount;
    record.regions = regions.data();
    ResetHeap(failAt);
    WholeRun run{};
    run.result = reference ? ref::ReverseVideoReference(&record) : ReverseVideo(&record);
    run.heap = CurrentHeapUse();
    run.regionCount = record.regionCount;
    for (const RegionRect &r : regions) run.regions.push_back(ToTuple(r));
    return run;
}

// Runs both calls on copies of page and compares everything they give.
// Returns the reference's run.
WholeRun ExpectSameCall(const ScatteredPage &page, int32_t maxRegions, int64_t failAt,
                        const std::string &label) {
    ScatteredPage expectedPage = page;
    ScatteredPage actualPage = page;
    const WholeRun want = RunCall(true, expectedPage, maxRegions, failAt);
    const WholeRun got = RunCall(false, actualPage, maxRegions, failAt);
    const auto context = label + ", maxRegions " + std::to_string(maxRegions) +
                         ", failing request " + std::to_string(failAt);
    EXPECT_EQ(got.result, want.result) << context;
    EXPECT_EQ(got.regionCount, want.regionCount) << context;
    EXPECT_EQ(got.regions, want.regions) << context;
    EXPECT_EQ(got.heap, want.heap) << context;
    EXPECT_EQ(got.heap.held, 0) << context;
    EXPECT_TRUE(SamePage(actualPage, expectedPage)) << context;
    return want;
}

TEST(WholeCallDifferential, SameOutcomeOnEverySize) {
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        const RowLayout layout =
            index % 2 == 0 ? RowLayout::kShuffledInOneBuffer : RowLayout::kSeparateUnaligned;
        const ScatteredPage document(DocumentPage(size.width, size.height, index), layout, index);
        ExpectSameCall(document, 4, 0, Label("document", size.width, size.height, index, layout));
        const ScatteredPage noise(NoisePage(size.width, size.height, 60, index), layout, index);
        ExpectSameCall(noise, 2, 0, Label("noise", size.width, size.height, index, layout));
        const ScatteredPage scan(ScanPage(size.width, size.height, index), layout, index);
        ExpectSameCall(scan, 4, 0, Label("scan", size.width, size.height, index, layout));
        if (HasFailure()) return;
    }
}

// Pages large enough for blocks that go by rows as well as by columns,
// with blocks flush with each edge and corner of the page, several on a
// page, and every maxRegions from 0 to one more than the blocks found.
struct BlockPage {
    TestBitmap content;
    std::string name;
};

std::vector<BlockPage> BlockPages() {
    std::vector<BlockPage> pages;
    std::mt19937 random(61);
    auto below = [&](int32_t limit) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(limit));
    };
    // One block at each of nine places: (column, row) of the place, each
    // 0 flush left/top, 1 free, 2 flush right/bottom.
    for (int place = 0; place < 9; ++place) {
        for (const bool wide : {true, false}) {
            const int32_t width = 180 + below(140);
            const int32_t height = 180 + below(140);
            const int32_t w = wide ? 140 + below(width - 140) : 60 + below(60);
            const int32_t h = wide ? 60 + below(60) : 140 + below(height - 140);
            const int32_t x = place % 3 == 0 ? 0 : place % 3 == 2 ? width - w : below(width - w);
            const int32_t y = place / 3 == 0 ? 0 : place / 3 == 2 ? height - h : below(height - h);
            TestBitmap content(width, height, false);
            const int32_t textRow = y + h + 3 + kGlyphHeight <= height ? y + h + 3 : y - 12;
            if (textRow >= 0) DrawText(content, 2, textRow, (width - 9) / 10, 1);
            DrawReverseBlock(content, Box{x, y, x + w - 1, y + h - 1},
                             static_cast<uint32_t>(place));
            content.RandomizeSpareBits(static_cast<uint32_t>(place * 2 + wide));
            pages.push_back({content, "place " + std::to_string(place) +
                                          (wide ? " wide" : " tall")});
        }
    }
    // Documents with several blocks, decoys, text and specks.
    for (uint32_t seed = 1; seed <= 16; ++seed)
        pages.push_back({DocumentPage(200 + below(200), 150 + below(250), 100 + seed),
                         "document " + std::to_string(seed)});
    // Pages drawn the way scans come out: speckled grounds with ragged
    // rims, halftone dots, curved letters and scan borders.
    for (uint32_t seed = 1; seed <= 16; ++seed)
        pages.push_back({ScanPage(200 + below(240), 150 + below(250), 300 + seed),
                         "scan " + std::to_string(seed)});
    pages.push_back({MultiBlockScene().page, "multi-block scene"});
    return pages;
}

TEST(WholeCallDifferential, SameOutcomeWithBlocksAtEveryEdge) {
    int32_t blocksFound = 0;
    int32_t scanBlocksFound = 0;
    uint32_t index = 0;
    for (const BlockPage &p : BlockPages()) {
        ++index;
        const RowLayout layout =
            index % 2 == 0 ? RowLayout::kShuffledInOneBuffer : RowLayout::kSeparateUnaligned;
        const ScatteredPage page(p.content, layout, index);
        const auto label = p.name + " " + std::to_string(p.content.width()) + "x" +
                           std::to_string(p.content.height()) + " " + LayoutName(layout);
        const WholeRun full = ExpectSameCall(page, 32, 0, label);
        blocksFound += std::max(full.regionCount, 0);
        if (p.name.rfind("scan", 0) == 0) scanBlocksFound += std::max(full.regionCount, 0);
        for (int32_t maxRegions = -1; maxRegions <= full.regionCount + 1; ++maxRegions)
            if (maxRegions != 32) ExpectSameCall(page, maxRegions, 0, label);
        if (HasFailure()) return;
    }
    // The pages must give the stages real work: most of them hold a block
    // that passes every test.
    EXPECT_GE(blocksFound, 25);
    // Among them speckled, ragged blocks, so that the trace, the frame
    // test and the inversion meet such outlines whole.
    EXPECT_GE(scanBlocksFound, 2);
}

// A band 10 pixels thick hanging slanted off the block's bottom-right
// corner, where the trace's two fronts meet. The closing cuts it down to a
// triangle whose tip, a single pixel below the rest of the outline, is the
// trace's last point. The frame test and the box leave that point out, so
// the block is reported down to the row above the tip, and the inversion
// passes over the tip as a point outside the box: the pixel next to the
// tip, beyond the block's last column, keeps its ink. Counting the tip
// would move the box's bottom down a row and clear that pixel.
TEST(WholeCallDifferential, LastTracedPointAloneBelowTheRestIsLeftOutOfTheBox) {
    const struct {
        const char *name;
        int32_t width, height;
        Box block;
    } cases[] = {
        {"wide, by columns", 300, 140, {20, 15, 259, 94}},
        {"tall, by rows", 160, 300, {20, 15, 119, 244}},
    };
    uint32_t index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Box &b = c.block;
        TestBitmap content(c.width, c.height, false);
        DrawReverseBlock(content, b, ++index);
        for (int32_t j = 0; j < 10; ++j)
            content.Fill(b.x1 - 9 + j, b.y1 + 1 + j, b.x1 + j, b.y1 + 1 + j, true);
        const int32_t tipRow = b.y1 + 10;

        // The page is built as intended: the tip is the last point, and
        // every other point lies above its row.
        const FirstTrace trace = TraceFirstSeed(content);
        ASSERT_TRUE(trace.found);
        ASSERT_EQ(trace.points.back().x, b.x1);
        ASSERT_EQ(trace.points.back().y, tipRow);
        for (size_t i = 0; i + 1 < trace.points.size(); ++i)
            ASSERT_LT(trace.points[i].y, tipRow) << i;
        ASSERT_TRUE(content.Get(b.x1, tipRow) && content.Get(b.x1 + 1, tipRow));

        const ScatteredPage page(content, RowLayout::kSeparateUnaligned, index);
        ExpectSameCall(page, 4, 0, c.name);
        ScatteredPage result = page;
        const WholeRun run = RunCall(false, result, 4, 0);
        EXPECT_EQ(run.regionCount, 1);
        EXPECT_EQ(run.regions[0], (RectTuple{b.x0, b.y0, b.x1 + 1, tipRow}));
        // The tip ends as paper (below its column's span, or in the wipe
        // of the row below the box); its neighbour keeps its ink.
        EXPECT_FALSE(result.Get(b.x1, tipRow));
        EXPECT_TRUE(result.Get(b.x1 + 1, tipRow));
    }
}

// Every request of the call made to fail in turn, on pages whose calls
// rewrite blocks before, between and after the failing request.
TEST(WholeCallDifferential, SameOutcomeWhenAnyRequestFails) {
    std::vector<ScatteredPage> pages;
    TestBitmap scene(420, 260, false);
    DrawReverseBlock(scene, Box{0, 10, 259, 89}, 1);     // wide, flush left
    DrawReverseBlock(scene, Box{300, 0, 419, 259}, 2);   // tall, flush right, top and bottom
    DrawReverseBlock(scene, Box{20, 120, 200, 250}, 3);
    DrawText(scene, 10, 100, 25, 4);
    scene.RandomizeSpareBits(5);
    pages.emplace_back(scene, RowLayout::kSeparateUnaligned, 1);
    pages.emplace_back(DocumentPage(260, 90, 7), RowLayout::kShuffledInOneBuffer, 2);
    pages.emplace_back(DocumentPage(200, 120, 9), RowLayout::kSeparateUnaligned, 3);
    for (const ScatteredPage &page : pages) {
        const auto label = std::to_string(page.width()) + "x" + std::to_string(page.height());
        const WholeRun full = ExpectSameCall(page, 8, 0, label);
        for (int64_t failAt = 1; failAt <= full.heap.requests + 1; ++failAt) {
            ExpectSameCall(page, 8, failAt, label);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace reverse_test
