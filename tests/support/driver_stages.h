// SPDX-License-Identifier: BSD-2-Clause
// driver_stages.h - runs the mask and detection stages by hand on a page,
// the way a call does, so that whole-call tests can check that a page is
// built as intended (its outline, its first trace, its box) before they
// check the call's result. White-box: links the stages.
#ifndef REVERSE_TESTS_SUPPORT_DRIVER_STAGES_H
#define REVERSE_TESTS_SUPPORT_DRIVER_STAGES_H

#include <cstdint>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "mask/mask.h"
#include "support/counting_heap.h"
#include "support/test_bitmap.h"

namespace reverse_test {

// The working mask of a page: every pixel byte complemented.
inline TestBitmap ComplementOf(const TestBitmap &page) {
    TestBitmap mask(page.width(), page.height(), false);
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t i = 0; i < page.rowBytes(); ++i)
            mask.rows()[y][i] =
                static_cast<uint8_t>(~page.RowStorage(y)[static_cast<size_t>(i)]);
    return mask;
}

// The mask after short-run closing.
inline TestBitmap ClosedMask(const TestBitmap &page) {
    TestBitmap mask = ComplementOf(page);
    reverse::CloseShortRuns(mask.rows(), mask.width(), mask.height());
    return mask;
}

// The mask after closing and edge extraction: the outlines that the seed
// search and the trace work on. Empty (0 x 0) when extraction fails.
inline TestBitmap OutlineMask(const TestBitmap &page) {
    TestBitmap mask = ClosedMask(page);
    ResetHeap();
    if (reverse::ExtractEdges(mask.rows(), mask.width(), mask.height()) != 0)
        return TestBitmap(0, 0, false);
    return mask;
}

// The first non-empty trace of a call on the page, as the driver sees it.
struct FirstTrace {
    bool found = false;
    std::vector<reverse::PixelPoint> seeds;
    // The n recorded points, the closing copy left out.
    std::vector<reverse::PixelPoint> points;
    // The frame flag and the box over the first n - 1 points.
    int32_t isFrame = 0;
    reverse::RegionBox box{};
};

inline FirstTrace TraceFirstSeed(const TestBitmap &page, int32_t seedCapacity = 4096) {
    FirstTrace trace;
    TestBitmap mask = OutlineMask(page);
    if (mask.width() != page.width() || mask.height() != page.height()) return trace;
    const int32_t width = page.width();
    const int32_t height = page.height();
    trace.seeds.resize(static_cast<size_t>(seedCapacity));
    const int32_t seedCount =
        reverse::FindSeeds(mask.rows(), width, height, trace.seeds.data(), seedCapacity);
    trace.seeds.resize(static_cast<size_t>(seedCount));

    const int32_t capacity = 4 * (width + height);
    std::vector<reverse::PixelPoint> list(static_cast<size_t>(capacity));
    for (const reverse::PixelPoint &seed : trace.seeds) {
        int32_t count = 0;
        if (reverse::TraceRegion(mask.rows(), width, height, seed, list.data(), capacity,
                                 &count) != 0)
            return trace;
        if (count == 0) continue;
        const int32_t n = count - 1;
        trace.points.assign(list.begin(), list.begin() + n);
        if (reverse::IsFrameShape(list.data(), n - 1, width, height, &trace.isFrame) != 0)
            return trace;
        reverse::ComputeRegionBox(list.data(), n - 1, width, height, &trace.box);
        trace.found = true;
        return trace;
    }
    return trace;
}

}  // namespace reverse_test

#endif
