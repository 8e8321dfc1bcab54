// SPDX-License-Identifier: BSD-2-Clause
// invert_region.cpp - rewrites an accepted block as dark-on-light content.
//
// The block is worked line by line along its longer axis: by columns when
// it is wider than tall, by rows otherwise (a square goes by rows). Each
// line's span runs from its first to its last traced point; the span is
// flipped, so the dark ground becomes paper and light content ink, and
// the pixel just beyond each end of the span is made paper. Then the ten
// outermost lines at each end of the block and the line just outside are
// made paper, each over the span of its neighbour one line inward: those
// lines hold the ragged edge of the ground, which would otherwise come
// out as stray ink.
#include <cstdint>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "correct/correct.h"
#include "detect/detect.h"

namespace reverse {

namespace {

// Lines wiped at each end of the block, inside it; the one just outside
// is wiped as well.
constexpr int32_t kWipedLines = 10;

// True when line l of the table was given a value and holds a point.
bool HasSpan(const int32_t *starts, const int32_t *ends, int32_t first,
             int32_t last, int32_t line) {
    return line >= first && line <= last && starts[line] <= ends[line];
}

// Lines from to to (inclusive, inside the page) each cleared over the
// span of the line one step inward (step +1 or -1), when that has one.
// By columns, neighbouring lines whose inward spans are the same are
// cleared together, a range of columns in each row of the span; the
// wipes only clear, so the grouping changes nothing.
void WipeLines(uint8_t *const *page, bool byColumns, const int32_t *starts, const int32_t *ends,
               int32_t first, int32_t last, int32_t from, int32_t to, int32_t step) {
    int32_t line = from;
    while (line <= to) {
        const int32_t inward = line + step;
        if (!HasSpan(starts, ends, first, last, inward)) {
            ++line;
            continue;
        }
        const int32_t start = starts[inward];
        const int32_t end = ends[inward];
        if (!byColumns) {
            ClearPixelRange(page[line], start, end);
            ++line;
            continue;
        }
        int32_t groupEnd = line;
        while (groupEnd + 1 <= to && HasSpan(starts, ends, first, last, groupEnd + 1 + step) &&
               starts[groupEnd + 1 + step] == start && ends[groupEnd + 1 + step] == end)
            ++groupEnd;
        for (int32_t y = start; y <= end; ++y) ClearPixelRange(page[y], line, groupEnd);
        line = groupEnd + 1;
    }
}

// Enters the points that lie inside box in the span tables; kByColumns
// picks which coordinate names the line. A point is inside when its
// offsets from the box's first column and row, taken unsigned, are at
// most the box's extents, which holds for no point when the box is empty.
// The tables are updated under a branch: a run of points in one line
// would otherwise wait on each other's stores.
template <bool kByColumns>
void TakePoints(const PixelPoint *points, int32_t count, const RegionBox &box, int32_t *starts,
                int32_t *ends) {
    if (box.x1 < box.x0 || box.y1 < box.y0) return;
    const uint32_t x0 = static_cast<uint32_t>(box.x0);
    const uint32_t y0 = static_cast<uint32_t>(box.y0);
    const uint32_t across = static_cast<uint32_t>(box.x1) - x0;
    const uint32_t down = static_cast<uint32_t>(box.y1) - y0;
    for (int32_t k = 0; k < count; ++k) {
        const PixelPoint p = points[k];
        if (static_cast<uint32_t>(p.x) - x0 > across || static_cast<uint32_t>(p.y) - y0 > down)
            continue;
        const int32_t line = kByColumns ? p.x : p.y;
        const int32_t position = kByColumns ? p.y : p.x;
        if (position < starts[line]) starts[line] = position;
        if (position > ends[line]) ends[line] = position;
    }
}

// The main pass by columns. Neighbouring columns with the same span are
// taken together, so that each row of the group is worked with one range
// of whole bytes: a block's columns mostly share their span.
void InvertColumns(uint8_t *const *page, int32_t height, const int32_t *starts,
                   const int32_t *ends, int32_t first, int32_t last) {
    int32_t column = first;
    while (column <= last) {
        if (!HasSpan(starts, ends, first, last, column)) {
            ++column;
            continue;
        }
        const int32_t top = starts[column];
        const int32_t bottom = ends[column];
        int32_t groupEnd = column;
        while (groupEnd + 1 <= last && starts[groupEnd + 1] == top && ends[groupEnd + 1] == bottom)
            ++groupEnd;
        if (top > 0) ClearPixelRange(page[top - 1], column, groupEnd);
        if (bottom < height - 1) ClearPixelRange(page[bottom + 1], column, groupEnd);
        for (int32_t y = top; y <= bottom; ++y) FlipPixelRange(page[y], column, groupEnd);
        column = groupEnd + 1;
    }
}

}  // namespace

/*
 * InvertRegion
 *
 *   Input:  page, width, height: the caller's page (set bit = ink)
 *           points, count: the block's traced points; points outside box
 *           are ignored
 *           box: the block's box, inside the page
 *   Result: 0, or 4 when a span table cannot be obtained, in which case
 *           the page is unchanged
 *   Notes:  the page changes only by clearing and flipping pixels, within
 *           the spans, the pixels next to their ends and the wiped lines.
 *           Every line of the box is expected to hold a point and the box
 *           to be more than 20 lines long; a line without a point, or a
 *           wipe whose inward neighbour lies outside the box, is skipped,
 *           so nothing outside the tables and the page is ever touched.
 */
int32_t InvertRegion(uint8_t *const *page, int32_t width, int32_t height,
                     const PixelPoint *points, int32_t count,
                     const RegionBox &box) {
    const bool byColumns = box.x1 - box.x0 > box.y1 - box.y0;
    const int32_t lineCount = byColumns ? width : height;
    const int32_t lineLength = byColumns ? height : width;
    const int32_t first = byColumns ? box.x0 : box.y0;
    const int32_t last = byColumns ? box.x1 : box.y1;

    auto *starts = static_cast<int32_t *>(ObtainBlock(lineCount, sizeof(int32_t)));
    if (starts == nullptr) return 4;
    auto *ends = static_cast<int32_t *>(ObtainBlock(lineCount, sizeof(int32_t)));
    if (ends == nullptr) {
        ReleaseBlock(starts);
        return 4;
    }

    // Two loops, each a plain fill.
    for (int32_t line = first; line <= last; ++line) starts[line] = lineLength - 1;
    for (int32_t line = first; line <= last; ++line) ends[line] = 0;
    if (byColumns) {
        TakePoints<true>(points, count, box, starts, ends);
    } else {
        TakePoints<false>(points, count, box, starts, ends);
    }

    // Every operation touches only its own line, and within a line the
    // pixels before and after the span and the span itself are distinct,
    // so the lines can be worked in any grouping; only the wipes must come
    // after the whole main pass.
    if (byColumns) {
        InvertColumns(page, height, starts, ends, first, last);
    } else {
        for (int32_t line = first; line <= last; ++line) {
            if (!HasSpan(starts, ends, first, last, line)) continue;
            if (starts[line] > 0) ClearPixelBit(page, starts[line] - 1, line);
            if (ends[line] < lineLength - 1) ClearPixelBit(page, ends[line] + 1, line);
            FlipPixelRange(page[line], starts[line], ends[line]);
        }
    }

    // Leading wipe: lines first - 1 to first + 9, each over the span of the
    // next line inward; trailing wipe: lines last - 9 to last + 1, each over
    // the span of the previous line inward.
    WipeLines(page, byColumns, starts, ends, first, last, first > 0 ? first - 1 : 0,
              first + kWipedLines - 1, 1);
    WipeLines(page, byColumns, starts, ends, first, last, last - kWipedLines + 1,
              last + 1 < lineCount ? last + 1 : lineCount - 1, -1);

    ReleaseBlock(ends);
    ReleaseBlock(starts);
    return 0;
}

}  // namespace reverse
