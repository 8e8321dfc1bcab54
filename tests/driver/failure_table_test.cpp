// SPDX-License-Identifier: BSD-2-Clause
// Running out of memory at every request of a call, one request at a time.
//
// A call on a page is first run without failure to learn its number of
// requests R. Then, for every k from 1 to R, a fresh copy of the page is
// run with request k failing. The size of the failed request (the last one
// the call makes, since it returns at once) shows where k falls:
//
//   1            the mask's row table        8 * height bytes
//   2..height+1  the mask's rows             width / 8 + 1 bytes each
//   height+2     edge extraction's block     height * (width / 8 + 1)
//   height+3     edge extraction's table     8 * height
//   height+4     the seed list               8 * seed capacity
//   height+5     the point list              8 * 4 * (width + height)
//   then, per non-empty trace: its queue (8 * (4 * (width + height) - 1)),
//   the frame test's column and row counts (4 * width, 4 * height), and for
//   an accepted block the inversion's two span tables (4 * width each by
//   columns, 4 * height each by rows).
//
// Each failure must give result 4 with nothing held, the count untouched
// before the point list, 0 at the point list, and the number of blocks
// reported so far inside the loop, with exactly those blocks rewritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "reverse.h"
#include "support/counting_heap.h"
#include "support/driver_pages.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

enum class Request {
    MaskTable,
    MaskRow,
    EdgeBlock,
    EdgeTable,
    SeedList,
    PointList,
    TraceQueue,
    FrameColumns,
    FrameRows,
    SpanStarts,
    SpanEnds,
};

constexpr int kRequestKinds = 11;

const char *Name(Request r) {
    static const char *const names[kRequestKinds] = {
        "mask table", "mask row",      "edge block",   "edge table",  "seed list",  "point list",
        "trace queue", "frame columns", "frame rows", "span starts", "span ends"};
    return names[static_cast<int>(r)];
}

struct Slot {
    Request kind;
    // Blocks inverted and reported before this request was made.
    size_t blocksBefore;
};

bool ByColumns(const Box &b) { return b.x1 - b.x0 > b.y1 - b.y0; }

// Matches the sizes of the requests, in order, to the call's stages.
// Adds a failure and returns what it matched so far when a size does not
// fit the order of a call.
std::vector<Slot> Classify(const std::vector<int64_t> &sizes, int32_t w, int32_t h,
                           int32_t maxRegions, const std::vector<Box> &blocks) {
    const int64_t rowBytes = w / 8 + 1;
    const int64_t points = 4 * (int64_t{w} + h);
    const int64_t cap = int64_t{h} * ((w + 1) / 52) + int64_t{w} * ((h + 1) / 52);
    const int64_t seeds = std::min<int64_t>(16 * int64_t{maxRegions}, cap);

    std::vector<Slot> slots;
    size_t inverted = 0;
    auto expect = [&](Request kind, int64_t bytes) {
        const size_t k = slots.size();
        if (k >= sizes.size()) return false;
        if (sizes[k] != bytes) {
            ADD_FAILURE() << "request " << k + 1 << " has " << sizes[k] << " bytes; expected the "
                          << Name(kind) << " of " << bytes << " bytes";
            return false;
        }
        slots.push_back({kind, inverted});
        return true;
    };

    if (!expect(Request::MaskTable, RowTableBytes(h))) return slots;
    for (int32_t y = 0; y < h; ++y)
        if (!expect(Request::MaskRow, rowBytes)) return slots;
    if (!expect(Request::EdgeBlock, h * rowBytes)) return slots;
    if (!expect(Request::EdgeTable, RowTableBytes(h))) return slots;
    if (!expect(Request::SeedList, 8 * seeds)) return slots;
    if (!expect(Request::PointList, 8 * points)) return slots;
    while (slots.size() < sizes.size()) {
        if (!expect(Request::TraceQueue, 8 * (points - 1))) return slots;
        if (!expect(Request::FrameColumns, 4 * int64_t{w})) return slots;
        if (!expect(Request::FrameRows, 4 * int64_t{h})) return slots;
        if (slots.size() == sizes.size() || sizes[slots.size()] == 8 * (points - 1)) continue;
        if (inverted >= blocks.size()) {
            ADD_FAILURE() << "request " << slots.size() + 1 << " of " << sizes[slots.size()]
                          << " bytes follows a frame test, but every block is already inverted";
            return slots;
        }
        const int64_t table = 4 * int64_t{ByColumns(blocks[inverted]) ? w : h};
        if (!expect(Request::SpanStarts, table)) return slots;
        if (!expect(Request::SpanEnds, table)) return slots;
        ++inverted;
    }
    EXPECT_EQ(inverted, blocks.size()) << "inversions among the requests";
    return slots;
}

struct FailureCase {
    const char *name;
    Scene (*make)();
    int32_t maxRegions;
    // How many of the scene's blocks a successful call rewrites.
    size_t reported;
};

// Decoys that are traced and tested but not rewritten, text and a rule.
Scene NoBlockScene() { return Scene{ClutterPage(420, 260), {}}; }

// One block found first, then two decoys: failures in the loop after the
// block show it rewritten.
Scene OneBlockScene() {
    Scene scene{TestBitmap(430, 270, false), {{30, 20, 279, 119}}};
    DrawReverseBlock(scene.page, scene.blocks[0], 4);
    scene.page.Fill(300, 20, 409, 109, true);  // 110 x 90: too small
    scene.page.Fill(30, 150, 229, 229, true);  // no paper inside
    DrawText(scene.page, 250, 160, 17, 1);
    scene.page.Fill(10, 250, 420, 251, true);
    return scene;
}

// Two blocks by columns, a decoy, then a block by rows.
Scene ThreeBlockScene() {
    Scene scene{TestBitmap(480, 320, false),
                {{20, 20, 179, 109}, {220, 20, 459, 139}, {200, 170, 339, 309}}};
    uint32_t seed = 5;
    for (const Box &b : scene.blocks) DrawReverseBlock(scene.page, b, seed++);
    scene.page.Fill(20, 140, 169, 219, true);  // no paper inside
    DrawText(scene.page, 360, 200, 10, 2);
    return scene;
}

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, EveryRequestFailingGivesItsRowsOutcome) {
    const FailureCase &c = GetParam();
    const Scene scene = c.make();
    const TestBitmap &original = scene.page;
    const int32_t w = original.width();
    const int32_t h = original.height();
    ASSERT_NE(w, h);  // the classification tells column and row arrays apart by size

    // Pages with the first c blocks rewritten, as successful calls capped
    // at c give them; each must be the independently built page.
    std::vector<TestBitmap> capped;
    std::vector<std::vector<RectTuple>> cappedRects;
    for (size_t count = 0; count <= c.reported; ++count) {
        TestBitmap page = original;
        ResetHeap();
        const CallOutcome out = CallReverseVideo(page, static_cast<int32_t>(count));
        ASSERT_EQ(out.result, 0);
        ASSERT_EQ(out.regionCount, static_cast<int32_t>(count));
        ASSERT_EQ(out.rects, ReportedRects(scene.blocks, count));
        ASSERT_EQ(PageDifference(page, ExpectedPage(original, scene.blocks, count)), "")
            << "capped at " << count;
        capped.push_back(page);
        cappedRects.push_back(out.rects);
    }

    // The call without failure.
    TestBitmap full = original;
    ResetHeap();
    const CallOutcome success = CallReverseVideo(full, c.maxRegions);
    ASSERT_EQ(success.result, 0);
    ASSERT_EQ(success.regionCount, static_cast<int32_t>(c.reported));
    ASSERT_EQ(PageDifference(full, capped.back()), "");
    ASSERT_EQ(HeapBlocksHeld(), 0);
    const int64_t requests = HeapRequests();
    ASSERT_GT(requests, h + 5);

    struct Failed {
        CallOutcome outcome;
        int64_t requests;
        int64_t held;
        bool guardsIntact;
        TestBitmap page;
    };
    std::vector<Failed> failed;
    std::vector<int64_t> sizes;
    for (int64_t k = 1; k <= requests; ++k) {
        TestBitmap page = original;
        ResetHeap(k);
        CallOutcome out = CallReverseVideo(page, c.maxRegions, 97);
        sizes.push_back(LastRequestBytes());
        failed.push_back({out, HeapRequests(), HeapBlocksHeld(), page.GuardsIntact(), page});
    }

    std::vector<Slot> slots = Classify(sizes, w, h, c.maxRegions,
                                       std::vector<Box>(scene.blocks.begin(),
                                                        scene.blocks.begin() +
                                                            static_cast<std::ptrdiff_t>(c.reported)));
    ASSERT_EQ(slots.size(), sizes.size());

    bool seen[kRequestKinds] = {};
    for (size_t i = 0; i < slots.size(); ++i) {
        const Slot &slot = slots[i];
        const Failed &f = failed[i];
        seen[static_cast<int>(slot.kind)] = true;
        SCOPED_TRACE(testing::Message() << "request " << i + 1 << " (" << Name(slot.kind) << ")");
        EXPECT_EQ(f.outcome.result, 4);
        EXPECT_EQ(f.requests, static_cast<int64_t>(i + 1)) << "the call went on after the failure";
        EXPECT_EQ(f.held, 0);
        EXPECT_TRUE(f.outcome.recordIntact);
        EXPECT_TRUE(f.outcome.otherEntriesIntact);
        EXPECT_TRUE(f.guardsIntact);
        if (slot.kind < Request::PointList) {
            EXPECT_EQ(f.outcome.regionCount, 97);
            EXPECT_EQ(PageDifference(f.page, original), "");
        } else if (slot.kind == Request::PointList) {
            EXPECT_EQ(f.outcome.regionCount, 0);
            EXPECT_EQ(PageDifference(f.page, original), "");
        } else {
            const size_t before = slot.blocksBefore;
            EXPECT_EQ(f.outcome.regionCount, static_cast<int32_t>(before));
            EXPECT_EQ(f.outcome.rects, cappedRects[before]);
            EXPECT_EQ(PageDifference(f.page, capped[before]), "");
        }
    }

    // Every kind of request was failed at least once.
    const int kinds = c.reported > 0 ? kRequestKinds : static_cast<int>(Request::SpanStarts);
    for (int kind = 0; kind < kinds; ++kind)
        EXPECT_TRUE(seen[kind]) << Name(static_cast<Request>(kind)) << " never failed";
}

INSTANTIATE_TEST_SUITE_P(
    Driver, FailureTable,
    ::testing::Values(FailureCase{"NoBlock", NoBlockScene, 8, 0},
                      FailureCase{"OneBlock", OneBlockScene, 8, 1},
                      FailureCase{"ThreeBlocks", ThreeBlockScene, 8, 3},
                      FailureCase{"ThreeBlocksTwoAllowed", ThreeBlockScene, 2, 2}),
    [](const ::testing::TestParamInfo<FailureCase> &param_info) { return param_info.param.name; });

}  // namespace
}  // namespace reverse_test
