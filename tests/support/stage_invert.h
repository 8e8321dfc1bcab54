// SPDX-License-Identifier: BSD-2-Clause
// stage_invert.h - helpers for the tests of the block inversion: pages
// with a dark block holding light content, a runner that checks the
// stage's memory use, and the expected page built from per-line spans.
#ifndef REVERSE_TESTS_SUPPORT_STAGE_INVERT_H
#define REVERSE_TESTS_SUPPORT_STAGE_INVERT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "correct/correct.h"
#include "detect/detect.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace reverse_test {

// A page with scattered ink everywhere (about a third of the pixels), an
// ink block over the box with light content (about a sixth of its pixels
// paper), and random spare bits.
inline TestBitmap BlockPage(int32_t width, int32_t height, const reverse::RegionBox &box,
                            uint32_t seed) {
    Lcg random(seed);
    TestBitmap page(width, height, false);
    Scatter(page, random, 33, 0, 0, width - 1, height - 1);
    Scatter(page, random, 84, box.x0, box.y0, box.x1, box.y1);
    page.RandomizeSpareBits(random.Next());
    return page;
}

// Runs the stage and checks its memory use: two span tables of lineCount
// 32-bit entries each, both released.
inline int32_t RunInvert(TestBitmap &page, const std::vector<reverse::PixelPoint> &points,
                         int32_t count, const reverse::RegionBox &box, int32_t lineCount) {
    ResetHeap();
    const int32_t result =
        reverse::InvertRegion(page.rows(), page.width(), page.height(), points.data(), count, box);
    EXPECT_EQ(HeapRequests(), 2);
    EXPECT_EQ(LastRequestBytes(), int64_t{lineCount} * 4) << "span table length";
    EXPECT_EQ(HeapBlocksHeld(), 0);
    EXPECT_TRUE(page.GuardsIntact());
    return result;
}

inline int32_t RunInvert(TestBitmap &page, const std::vector<reverse::PixelPoint> &points,
                         const reverse::RegionBox &box, int32_t lineCount) {
    return RunInvert(page, points, static_cast<int32_t>(points.size()), box, lineCount);
}

// Spans along the scanning lines lo..hi: by columns, line x spans the rows
// start[x - lo]..end[x - lo]; by rows, line y spans those columns.
struct Spans {
    bool byColumns;
    int32_t lo, hi;
    std::vector<int32_t> start, end;

    int32_t Start(int32_t line) const { return start[static_cast<size_t>(line - lo)]; }
    int32_t End(int32_t line) const { return end[static_cast<size_t>(line - lo)]; }
};

inline Spans UniformSpans(bool byColumns, int32_t lo, int32_t hi, int32_t first, int32_t last) {
    const auto n = static_cast<size_t>(hi - lo + 1);
    return Spans{byColumns, lo, hi, std::vector<int32_t>(n, first), std::vector<int32_t>(n, last)};
}

// The points that give those spans: each line's two ends and its middle.
inline std::vector<reverse::PixelPoint> SpanPoints(const Spans &s) {
    std::vector<reverse::PixelPoint> points;
    for (int32_t line = s.lo; line <= s.hi; ++line)
        for (int32_t along : {s.Start(line), (s.Start(line) + s.End(line)) / 2, s.End(line)})
            points.push_back(s.byColumns ? Pt(line, along) : Pt(along, line));
    return points;
}

// The page after the inversion, from its outcome as a set of pixels: every
// span pixel flipped, the pixel just before and just after each span made
// paper where it lies in the page, and then the wipes made paper: lines
// lo - 1 to lo + 9 over the span of the line one further in, and lines
// hi - 9 to hi + 1 likewise, skipping lines outside the page.
inline TestBitmap ExpectedFromSpans(const TestBitmap &before, const Spans &s) {
    TestBitmap page = before;
    const int32_t lines = s.byColumns ? page.width() : page.height();
    const int32_t length = s.byColumns ? page.height() : page.width();
    auto put = [&](int32_t line, int32_t along, bool value) {
        if (s.byColumns)
            page.Put(line, along, value);
        else
            page.Put(along, line, value);
    };
    auto get = [&](int32_t line, int32_t along) {
        return s.byColumns ? page.Get(line, along) : page.Get(along, line);
    };
    for (int32_t line = s.lo; line <= s.hi; ++line) {
        for (int32_t a = s.Start(line); a <= s.End(line); ++a) put(line, a, !get(line, a));
        if (s.Start(line) > 0) put(line, s.Start(line) - 1, false);
        if (s.End(line) < length - 1) put(line, s.End(line) + 1, false);
    }
    for (int32_t k = s.lo - 1; k <= s.lo + 9; ++k) {
        if (k < 0) continue;
        for (int32_t a = s.Start(k + 1); a <= s.End(k + 1); ++a) put(k, a, false);
    }
    for (int32_t k = s.hi - 9; k <= s.hi + 1; ++k) {
        if (k >= lines) continue;
        for (int32_t a = s.Start(k - 1); a <= s.End(k - 1); ++a) put(k, a, false);
    }
    return page;
}

}  // namespace reverse_test

#endif
