// SPDX-License-Identifier: BSD-2-Clause
// region_box.cpp - a candidate's bounding box and its ink-density test.
//
// A reverse-video block is mostly ink with some light content: the page
// inside its box must hold between 4 % and 40 % paper. A solid black
// picture holds too little, an ordinary frame around text too much.
#include <cstdint>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "detect/point_extent.h"

namespace reverse {

namespace {

constexpr int64_t kMostPaperPercent = 40;
constexpr int64_t kLeastPaperPercent = 4;

// A box of at least this many rows is counted in two halves (see
// HasReverseDensity); a smaller one costs little to count whole, and on
// a page of many small dark squares the second count of each cost more
// than the halves saved.
constexpr int32_t kLeastHalvedRows = 128;

}  // namespace

/*
 * ComputeRegionBox
 *
 *   Input:  points, count: the first count points are used (none for 0 or
 *           less); width, height: the page's size
 *   Output: *box: the points' smallest and largest x and y, inclusive
 *   Notes:  with no point, the start values (width - 1, height - 1, 0, 0)
 *           are fixed up to the box (0, 0, 0, 0). RegionBoxOfExtent gives
 *           the same box from the points' extent, for a caller that has it.
 */
void ComputeRegionBox(const PixelPoint *points, int32_t count, int32_t width,
                      int32_t height, RegionBox *box) {
    // No point: the start values alone, every extent empty.
    PointBounds extent{width - 1, height - 1, 0, 0};
    if (count > 0) extent = PointExtent(points, count);
    *box = RegionBoxOfExtent(extent, width, height);
}

RegionBox RegionBoxOfExtent(const PointBounds &extent, int32_t width, int32_t height) {
    // The start values are folded in after the points, which gives the
    // same result: a minimum or maximum does not depend on the order.
    int32_t x0 = extent.x0 < width - 1 ? extent.x0 : width - 1;
    int32_t y0 = extent.y0 < height - 1 ? extent.y0 : height - 1;
    const int32_t x1 = extent.x1 > 0 ? extent.x1 : 0;
    const int32_t y1 = extent.y1 > 0 ? extent.y1 : 0;
    if (x0 > x1) x0 = x1;
    if (y0 > y1) y0 = y1;
    return RegionBox{x0, y0, x1, y1};
}

/*
 * HasReverseDensity
 *
 *   Input:  page, width, height: the caller's page (set bit = ink)
 *           box: the candidate's box, inside the page
 *   Result: true when low <= paper <= high, where paper counts the clear
 *           pixels in rows y0..y1 and columns x0..x1 - 1, and with
 *           area = (x1 - x0) * (y1 - y0), high = 40 * area / 100 and
 *           low = 4 * area / 100 (truncating, in 64 bits)
 *   Notes:  the box's last column is not counted but its last row is, and
 *           the area is the product of the differences, not of the pixel
 *           counts. The page is read as it is now, so a block rewritten
 *           earlier in the call is seen rewritten. Counts a word at a time,
 *           and on a box of 129 rows or more stops after the first half of
 *           the rows when their paper alone passes high.
 */
bool HasReverseDensity(uint8_t *const *page, int32_t width, int32_t height,
                       const RegionBox &box) {
    (void)width;
    (void)height;
    const int64_t area = (static_cast<int64_t>(box.x1) - box.x0) *
                         (static_cast<int64_t>(box.y1) - box.y0);
    const int64_t high = kMostPaperPercent * area / 100;
    const int64_t low = kLeastPaperPercent * area / 100;
    // A tall box's rows are counted in two halves, so that a box with far
    // more paper than allowed (a border around text, a bordered page) is
    // turned away after the first: the paper counted only grows.
    int64_t paper = 0;
    if (box.x0 < box.x1 && box.y0 <= box.y1) {
        const int32_t middle =
            box.y1 - box.y0 >= kLeastHalvedRows ? box.y0 + (box.y1 - box.y0) / 2 : box.y1;
        paper = CountClearPixels(page, box.y0, middle, box.x0, box.x1 - 1);
        if (paper > high) return false;
        if (middle < box.y1)
            paper += CountClearPixels(page, middle + 1, box.y1, box.x0, box.x1 - 1);
    }
    if (paper > high) return false;
    if (paper < low) return false;
    return true;
}

}  // namespace reverse
