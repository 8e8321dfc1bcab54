// SPDX-License-Identifier: BSD-2-Clause
// invert_region.cpp - per-pixel reference: rewrites an accepted block as dark-on-light content.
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
#include "reference/reference.h"

namespace reverse::reference {

namespace {

// Lines wiped at each end of the block, inside it; the one just outside
// is wiped as well.
constexpr int32_t kWipedLines = 10;

// The page seen along lines: by columns, line l is column l and position
// p is row p; by rows, line l is row l and position p is column p.
struct LineView {
    uint8_t *const *page;
    bool byColumns;
};

void ClearAt(const LineView &view, int32_t line, int32_t position) {
    if (view.byColumns) {
        ClearPixelBit(view.page, line, position);
    } else {
        ClearPixelBit(view.page, position, line);
    }
}

void FlipAt(const LineView &view, int32_t line, int32_t position) {
    if (view.byColumns) {
        FlipPixelBit(view.page, line, position);
    } else {
        FlipPixelBit(view.page, position, line);
    }
}

// True when line l of the table was given a value and holds a point.
bool HasSpan(const int32_t *starts, const int32_t *ends, int32_t first,
             int32_t last, int32_t line) {
    return line >= first && line <= last && starts[line] <= ends[line];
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
    const LineView view{page, byColumns};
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

    for (int32_t line = first; line <= last; ++line) {
        starts[line] = lineLength - 1;
        ends[line] = 0;
    }
    for (int32_t k = 0; k < count; ++k) {
        const PixelPoint p = points[k];
        if (p.x < box.x0 || p.x > box.x1 || p.y < box.y0 || p.y > box.y1) continue;
        const int32_t line = byColumns ? p.x : p.y;
        const int32_t position = byColumns ? p.y : p.x;
        if (position < starts[line]) starts[line] = position;
        if (position > ends[line]) ends[line] = position;
    }

    // Main pass: the pixels beyond both ends of each span become paper and
    // the span itself is flipped.
    for (int32_t line = first; line <= last; ++line) {
        if (!HasSpan(starts, ends, first, last, line)) continue;
        if (starts[line] > 0) ClearAt(view, line, starts[line] - 1);
        if (ends[line] < lineLength - 1) ClearAt(view, line, ends[line] + 1);
        for (int32_t position = starts[line]; position <= ends[line]; ++position)
            FlipAt(view, line, position);
    }

    // Leading wipe: lines first - 1 to first + 9, each over the span of the
    // next line inward.
    for (int32_t line = first - 1; line <= first + kWipedLines - 1; ++line) {
        if (line < 0 || line >= lineCount) continue;
        const int32_t inward = line + 1;
        if (!HasSpan(starts, ends, first, last, inward)) continue;
        for (int32_t position = starts[inward]; position <= ends[inward]; ++position)
            ClearAt(view, line, position);
    }

    // Trailing wipe: lines last - 9 to last + 1, each over the span of the
    // previous line inward.
    for (int32_t line = last - kWipedLines + 1; line <= last + 1; ++line) {
        if (line < 0 || line >= lineCount) continue;
        const int32_t inward = line - 1;
        if (!HasSpan(starts, ends, first, last, inward)) continue;
        for (int32_t position = starts[inward]; position <= ends[inward]; ++position)
            ClearAt(view, line, position);
    }

    ReleaseBlock(ends);
    ReleaseBlock(starts);
    return 0;
}

}  // namespace reverse::reference
