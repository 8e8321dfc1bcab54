// SPDX-License-Identifier: BSD-2-Clause
// is_frame_shape.cpp - per-pixel reference: does a traced outline look like a block's frame?
//
// A frame spans at least 51 rows and 51 columns, more than half of its
// rows and of its columns are crossed by exactly two points (one on each
// side), and, seen from its middle column, the nearest column on each
// side that holds many points (a long vertical side) lies close to that
// side's end. Rows get only the first two tests: the test is deliberately
// not symmetric in x and y.
#include <cstdint>
#include <cstring>

#include "bitmap/heap.h"
#include "reference/reference.h"

namespace reverse::reference {

namespace {

constexpr int32_t kLeastExtent = 50;     // end-line difference that passes
constexpr int32_t kTwoPoints = 2;        // points of a two-point line
constexpr int32_t kThickColumn = 20;     // more points make a thick column
constexpr int32_t kToleranceDivisor = 10;

// The first and last index in 0..length-1 whose count is at least 1.
// Returns false when there is none.
bool FindEnds(const int32_t *counts, int32_t length, int32_t *first, int32_t *last) {
    int32_t low = 0;
    while (low < length && counts[low] < 1) ++low;
    if (low == length) return false;
    int32_t high = length - 1;
    while (counts[high] < 1) --high;
    *first = low;
    *last = high;
    return true;
}

// True when the lines first..last span at least kLeastExtent and more
// than half of the lines first..last-1 (the last is not looked at) hold
// exactly two points.
bool SpansWithTwoPointLines(const int32_t *counts, int32_t length,
                            int32_t *first, int32_t *last) {
    if (!FindEnds(counts, length, first, last)) return false;
    const int32_t extent = *last - *first;
    if (extent < kLeastExtent) return false;
    int32_t twoPointLines = 0;
    for (int32_t i = *first; i < *last; ++i) {
        if (counts[i] == kTwoPoints) ++twoPointLines;
    }
    return twoPointLines > extent / 2;
}

bool HasFrameShape(const PixelPoint *points, int32_t count, int32_t width,
                   int32_t height, int32_t *columns, int32_t *rows) {
    for (int32_t k = 1; k < count; ++k) {
        ++columns[points[k].x];
        ++rows[points[k].y];
    }
    int32_t r0 = 0;
    int32_t r1 = 0;
    if (!SpansWithTwoPointLines(rows, height, &r0, &r1)) return false;
    int32_t c0 = 0;
    int32_t c1 = 0;
    if (!SpansWithTwoPointLines(columns, width, &c0, &c1)) return false;

    const int32_t middle = (c0 + c1) / 2;
    const int32_t tolerance = (c1 - c0) / kToleranceDivisor;
    int32_t left = middle;
    while (left >= 0 && columns[left] <= kThickColumn) --left;
    if (left < 0 || left - c0 > tolerance) return false;
    int32_t right = middle;
    while (right < width && columns[right] <= kThickColumn) ++right;
    if (right == width || c1 - right > tolerance) return false;
    return true;
}

}  // namespace

/*
 * IsFrameShape
 *
 *   Input:  points, count: the traced point list; positions 1 to count - 1
 *           are counted (position 0, the seed, never is)
 *           width, height: the page's size, the lengths of the count arrays
 *   Output: *isFrame: 1 when the points outline a frame, else 0
 *   Result: 0, or 4 when a count array cannot be obtained
 *   Notes:  every counted point must lie inside the page.
 */
int32_t IsFrameShape(const PixelPoint *points, int32_t count, int32_t width,
                     int32_t height, int32_t *isFrame) {
    *isFrame = 0;
    auto *columns = static_cast<int32_t *>(ObtainBlock(width, sizeof(int32_t)));
    if (columns == nullptr) return 4;
    auto *rows = static_cast<int32_t *>(ObtainBlock(height, sizeof(int32_t)));
    if (rows == nullptr) {
        ReleaseBlock(columns);
        return 4;
    }
    std::memset(columns, 0, static_cast<size_t>(width) * sizeof(int32_t));
    std::memset(rows, 0, static_cast<size_t>(height) * sizeof(int32_t));

    if (HasFrameShape(points, count, width, height, columns, rows)) *isFrame = 1;

    ReleaseBlock(rows);
    ReleaseBlock(columns);
    return 0;
}

}  // namespace reverse::reference
