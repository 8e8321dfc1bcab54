// SPDX-License-Identifier: BSD-2-Clause
// The library's block inversion against its per-pixel reference, on the
// inputs the driver gives it: a box more than 120 lines long along its
// scanning axis, a point in every line of the box, spans of any shape,
// blocks flush with every edge of the page, and the trace's last point
// lying outside the box. The same page bytes (spare bits included), the
// same result and the same requests, also when either request fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "correct/correct.h"
#include "detect/detect.h"
#include "differential/differential_support.h"
#include "reference/reference.h"
#include "support/counting_heap.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

namespace ref = reverse::reference;
using reverse::PixelPoint;
using reverse::RegionBox;

struct InvertCase {
    ScatteredPage page;
    std::vector<PixelPoint> points;
    RegionBox box;
    std::string label;
};

// A page, a box and points that give every line of the box a span of its
// own inside the box's cross range. where picks the box's place: 0 free,
// 1 flush with the first line, 2 with the last, 3 spanning all lines;
// the cross range likewise touches either side of the page or both.
// A square box (square set) goes by rows. With rim set the spans are those
// of a scanned block: both ends wander a few pixels in from the box's
// sides, a few lines are bitten short (their span starts or ends a pixel
// or two further in, or well inside), the first and last lines are short
// (the block's ragged ends),
// and sometimes a stretch of lines shares the full span (a clean rim).
InvertCase MakeCase(std::mt19937 &random, bool byColumns, bool square, int where, uint32_t seed,
                    bool rim = false) {
    auto below = [&](int32_t limit) {
        return limit <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(limit));
    };
    // Along the scanning axis the box is longer than 120 lines and longer
    // than across, so that the stage goes the way byColumns says.
    const int32_t length = 121 + below(rim ? 400 : 100);  // last - first
    const int32_t across = square ? length : rim ? 6 + below(100) : 1 + below(std::min(length, 120));
    const int32_t lines = length + 1 + (where == 3 ? 0 : below(60));
    const int32_t lineLength = across + 1 + below(40);
    int32_t first = below(lines - length);
    if (where == 1 || where == 3) first = 0;
    if (where == 2) first = lines - 1 - length;
    const int32_t last = first + length;
    int32_t a0 = below(lineLength - across);
    const int side = below(4);
    if (side == 1 || where == 3) a0 = 0;
    if (side == 2) a0 = lineLength - 1 - across;
    const int32_t a1 = a0 + across;

    const int32_t width = byColumns ? lines : lineLength;
    const int32_t height = byColumns ? lineLength : lines;
    auto point = [&](int32_t line, int32_t along) {
        return byColumns ? PixelPoint{line, along} : PixelPoint{along, line};
    };

    std::vector<PixelPoint> points;
    const int32_t lowLine = first + below(length + 1);
    const int32_t highLine = first + below(length + 1);
    // The scanned rim's draws come only with it, so that the other cases
    // stay as they were.
    const int32_t reach = std::min(3, across / 3);
    int32_t cleanFrom = last + 1;
    int32_t cleanTo = last + 1;
    int32_t topIn = 0;
    int32_t bottomIn = 0;
    if (rim) {
        if (random() % 2 == 0) cleanFrom = first + below(length + 1);
        cleanTo = cleanFrom + 60 + below(70);
        topIn = below(reach + 1);
        bottomIn = below(reach + 1);
    }
    const auto wander = [&](int32_t in) {
        const auto roll = random() % 20;
        if (roll == 0) return std::max(0, in - 1);
        if (roll == 1) return std::min(reach, in + 1);
        return in;
    };
    for (int32_t line = first; line <= last; ++line) {
        // Mostly the full cross range (a rim), sometimes a ragged span.
        int32_t start = a0;
        int32_t end = a1;
        if (rim) {
            topIn = wander(topIn);
            bottomIn = wander(bottomIn);
            if (line < cleanFrom || line > cleanTo) {
                start = a0 + topIn;
                end = a1 - bottomIn;
                if (line - first < 3 || last - line < 3 || random() % 16 == 0) {
                    // Bitten deep, or by a pixel or two.
                    const auto bite = random() % 4;
                    if (bite == 0) end = start + below(end - start + 1);
                    if (bite == 1) start = end - below(end - start + 1);
                    if (bite == 2) end = std::max(start, end - 1 - below(2));
                    if (bite == 3) start = std::min(end, start + 1 + below(2));
                }
            }
        } else if (random() % 3 == 0) {
            start = a0 + below(across + 1);
            end = start + below(a1 - start + 1);
        }
        if (line == lowLine) start = a0;
        if (line == highLine) end = a1;
        points.push_back(point(line, start));
        points.push_back(point(line, end));
        if (end > start) points.push_back(point(line, start + below(end - start + 1)));
    }
    std::shuffle(points.begin(), points.end(), random);
    // The driver's box leaves out the trace's last point, which may lie
    // just outside it; the stage must ignore it.
    if (random() % 2 == 0) {
        if (first > 0)
            points.push_back(point(first - 1, a0));
        else if (a1 + 1 < lineLength)
            points.push_back(point(first, a1 + 1));
    }
    const RegionBox box = byColumns ? RegionBox{first, a0, last, a1} : RegionBox{a0, first, a1, last};

    TestBitmap content = NoisePage(width, height, 50, seed);
    content.Fill(box.x0, box.y0, box.x1, box.y1, true);
    for (int32_t k = 0; k < (box.x1 - box.x0) * (box.y1 - box.y0) / 8; ++k)
        content.Put(box.x0 + below(box.x1 - box.x0 + 1), box.y0 + below(box.y1 - box.y0 + 1), false);
    content.RandomizeSpareBits(seed);
    const RowLayout layout =
        seed % 2 == 0 ? RowLayout::kShuffledInOneBuffer : RowLayout::kSeparateUnaligned;
    return InvertCase{ScatteredPage(content, layout, seed), points, box,
                      Label(byColumns ? "by columns" : "by rows", width, height, seed, layout)};
}

struct InvertRun {
    int32_t result;
    HeapUse heap;
};

InvertRun RunInvert(bool reference, ScatteredPage &page, const InvertCase &c, int64_t failAt) {
    ResetHeap(failAt);
    const auto count = static_cast<int32_t>(c.points.size());
    const int32_t result =
        reference ? ref::InvertRegion(page.rows(), page.width(), page.height(), c.points.data(),
                                      count, c.box)
                  : reverse::InvertRegion(page.rows(), page.width(), page.height(),
                                          c.points.data(), count, c.box);
    return InvertRun{result, CurrentHeapUse()};
}

TEST(InvertRegionDifferential, SamePageByColumnsAndByRowsAtEveryEdge) {
    std::mt19937 random(51);
    uint32_t seed = 0;
    for (const bool byColumns : {true, false}) {
        for (int where = 0; where < 4; ++where) {
            for (int repeat = 0; repeat < 12; ++repeat) {
                const InvertCase c = MakeCase(random, byColumns, !byColumns && repeat == 0, where, ++seed);
                for (const int64_t failAt : {0, 1, 2}) {
                    ScatteredPage expected = c.page;
                    ScatteredPage actual = c.page;
                    const InvertRun want = RunInvert(true, expected, c, failAt);
                    const InvertRun got = RunInvert(false, actual, c, failAt);
                    const auto label = c.label + " box " + std::to_string(c.box.x0) + "," +
                                       std::to_string(c.box.y0) + "," + std::to_string(c.box.x1) +
                                       "," + std::to_string(c.box.y1) + ", failing request " +
                                       std::to_string(failAt);
                    ASSERT_EQ(got.result, want.result) << label;
                    ASSERT_EQ(got.heap, want.heap) << label;
                    ASSERT_TRUE(SamePage(actual, expected)) << label;
                }
            }
        }
    }
}

// Blocks by columns with scanned rims, several words wide: the rows that
// every span of a run of columns crosses, and the columns beside them
// whose spans end among those rows, in the same words.
TEST(InvertRegionDifferential, RaggedRimsAroundASolidMiddle) {
    std::mt19937 random(52);
    uint32_t seed = 1000;
    for (int where = 0; where < 4; ++where) {
        for (int repeat = 0; repeat < 60; ++repeat) {
            const InvertCase c = MakeCase(random, true, false, where, ++seed, true);
            ScatteredPage expected = c.page;
            ScatteredPage actual = c.page;
            const InvertRun want = RunInvert(true, expected, c, 0);
            const InvertRun got = RunInvert(false, actual, c, 0);
            const auto label = c.label + " box " + std::to_string(c.box.x0) + "," +
                               std::to_string(c.box.y0) + "," + std::to_string(c.box.x1) + "," +
                               std::to_string(c.box.y1);
            ASSERT_EQ(got.result, want.result) << label;
            ASSERT_EQ(got.heap, want.heap) << label;
            ASSERT_TRUE(SamePage(actual, expected)) << label;
        }
    }
}

}  // namespace
}  // namespace reverse_test
