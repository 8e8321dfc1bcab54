// SPDX-License-Identifier: BSD-2-Clause
// is_frame_shape.cpp - does a traced outline look like a block's frame?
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
#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "detect/point_extent.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REVERSE_FRAME_SSE2 1
#endif

namespace reverse {

namespace {

constexpr int32_t kLeastExtent = 50;     // end-line difference that passes
constexpr int32_t kTwoPoints = 2;        // points of a two-point line
constexpr int32_t kThickColumn = 20;     // more points make a thick column
constexpr int32_t kToleranceDivisor = 10;

// True when the lines first..last span at least kLeastExtent and more
// than half of the lines first..last-1 (the last is not looked at) hold
// exactly two points. With SSE2 (the x86-64 baseline) four counts are
// compared at a time, each lane of the sum taking away -1 for every
// two-point line it sees; the last few lines are tested one at a time.
bool SpansWithTwoPointLines(const int32_t *counts, int32_t first, int32_t last) {
    const int32_t extent = last - first;
    if (extent < kLeastExtent) return false;
    int32_t twoPointLines = 0;
    int32_t i = first;
#ifdef REVERSE_FRAME_SSE2
    const __m128i two = _mm_set1_epi32(kTwoPoints);
    __m128i found = _mm_setzero_si128();
    for (; i + 4 <= last; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(counts + i));
        found = _mm_sub_epi32(found, _mm_cmpeq_epi32(four, two));
    }
    found = _mm_add_epi32(found, _mm_shuffle_epi32(found, _MM_SHUFFLE(1, 0, 3, 2)));
    found = _mm_add_epi32(found, _mm_shuffle_epi32(found, _MM_SHUFFLE(2, 3, 0, 1)));
    twoPointLines = _mm_cvtsi128_si32(found);
#endif
    for (; i < last; ++i) {
        if (counts[i] == kTwoPoints) ++twoPointLines;
    }
    return twoPointLines > extent / 2;
}

// Adds onLine to counts[a] and to counts[b], onLine being 2 when a and b
// are one line (then both writes store the same sum) and 1 otherwise,
// without a branch and with a single wait for earlier stores to each: both
// counts are read before either is written.
inline void AddPair(int32_t a, int32_t b, int32_t onLine, int32_t *counts) {
    const int32_t atA = counts[a];
    const int32_t atB = counts[b];
    counts[b] = atB + onLine;
    counts[a] = atA + onLine;
}

// Counts points k to count - 1 one at a time.
inline void CountEach(const PixelPoint *points, int32_t k, int32_t count, int32_t *columns,
                      int32_t *rows) {
    for (; k < count; ++k) {
        ++columns[points[k].x];
        ++rows[points[k].y];
    }
}

#ifdef REVERSE_FRAME_SSE2
// Counts the four points p[0] to p[3], already loaded as front (p[0],
// p[1]) and back (p[2], p[3]), as the pairs p[0], p[2] and p[1], p[3] of
// each axis. One compare of front with back gives all four pairs' points
// on their line (1 - (-1 when equal)), fewer instructions than four scalar
// compares and conversions; the loop is bound by its instruction count.
inline void CountFour(const PixelPoint *p, __m128i front, __m128i back, int32_t *columns,
                      int32_t *rows) {
    alignas(16) int32_t onLine[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(onLine),
                    _mm_sub_epi32(_mm_set1_epi32(1), _mm_cmpeq_epi32(front, back)));
    AddPair(p[0].x, p[2].x, onLine[0], columns);
    AddPair(p[0].y, p[2].y, onLine[1], rows);
    AddPair(p[1].x, p[3].x, onLine[2], columns);
    AddPair(p[1].y, p[3].y, onLine[3], rows);
}
#endif

// Counts points 1 to count - 1 (count >= 2) into columns (by x) and rows
// (by y). Incrementing a count in memory for every point makes a chain of
// dependent loads and stores wherever many points share a line. A
// breadth-first trace of an outline grows it at two ends at once, so its
// points alternate between two sides, and each side's points, taken every
// second one, often keep one row or one column. Each group of four points
// is therefore counted as two pairs of one side each (positions k and
// k + 2, k + 1 and k + 3), per axis, a pair on one line costing one wait
// on its count instead of two. Branching on whether a side keeps its line
// was mispredicted on ragged, scan-like outlines, where a side's line
// changes every point or two; the pairs do not branch. The sums are the
// same for any order of the points; only the speed depends on it.
void CountPoints(const PixelPoint *points, int32_t count, int32_t *columns, int32_t *rows) {
    int32_t k = 1;
    for (; k + 4 <= count; k += 4) {
        const PixelPoint *p = points + k;
#ifdef REVERSE_FRAME_SSE2
        const auto *at = reinterpret_cast<const __m128i *>(p);
        CountFour(p, _mm_loadu_si128(at), _mm_loadu_si128(at + 1), columns, rows);
#else
        AddPair(p[0].x, p[2].x, p[0].x == p[2].x ? 2 : 1, columns);
        AddPair(p[0].y, p[2].y, p[0].y == p[2].y ? 2 : 1, rows);
        AddPair(p[1].x, p[3].x, p[1].x == p[3].x ? 2 : 1, columns);
        AddPair(p[1].y, p[3].y, p[1].y == p[3].y ? 2 : 1, rows);
#endif
    }
    CountEach(points, k, count, columns, rows);
}

#ifdef REVERSE_FRAME_SSE2
// CountPoints that also takes the extent of points 1 to count - 1 from the
// same reads, for a list long enough that reading it twice (once for the
// extent, once to count) costs more than clearing the whole count arrays
// first. Each group's two registers are packed to 16-bit lanes x, y, x,
// y, ... and folded into a running minimum and maximum as in PointExtent;
// the caller makes sure that no coordinate reaches the 16-bit limits
// (every point lies inside a page narrower and shorter than that), so no
// lane saturates. count >= 5.
PointBounds CountPointsWithExtent(const PixelPoint *points, int32_t count, int32_t *columns,
                                  int32_t *rows) {
    namespace d = point_extent_detail;
    const auto *first = reinterpret_cast<const __m128i *>(points + 1);
    __m128i low = _mm_packs_epi32(_mm_loadu_si128(first), _mm_loadu_si128(first + 1));
    __m128i high = low;
    int32_t k = 1;
    for (; k + 4 <= count; k += 4) {
        const PixelPoint *p = points + k;
        const auto *at = reinterpret_cast<const __m128i *>(p);
        const __m128i front = _mm_loadu_si128(at);
        const __m128i back = _mm_loadu_si128(at + 1);
        const __m128i four = _mm_packs_epi32(front, back);
        low = _mm_min_epi16(low, four);
        high = _mm_max_epi16(high, four);
        CountFour(p, front, back, columns, rows);
    }
    PointBounds bounds{};
    d::LowLanes(d::FoldMin(low), &bounds.x0, &bounds.y0);
    d::LowLanes(d::FoldMax(high), &bounds.x1, &bounds.y1);
    WidenBounds(points, k, count, &bounds);
    CountEach(points, k, count, columns, rows);
    return bounds;
}

// A list with at least one counted point per this many counts (width +
// height) is counted with CountPointsWithExtent: reading a point for the
// extent costs several times as much as clearing one count.
constexpr int64_t kCountsPerFusedPoint = 4;

// Counted points looked at, spread evenly over a long list, before it is
// counted with its extent.
constexpr int32_t kExtentSamples = 16;

// True unless some of the counted points, spread evenly over the list (at
// least 2 entries long), span fewer than half of kLeastExtent rows or
// columns. Such a long list is most likely an outline too thin one way to
// pass, a thick rule or a bar, and takes its extent first, as a short
// list does: it is then turned away without its count arrays being
// cleared and filled. Either way gives the same outcome. The half leaves
// the fused count to frames whose samples fall a little short of the
// least extent, such as a scanner's border about as wide as it.
bool SamplesMayPassExtent(const PixelPoint *points, int32_t count) {
    const int32_t step = count - 1 > kExtentSamples ? (count - 1) / kExtentSamples : 1;
    PointBounds bounds{points[1].x, points[1].y, points[1].x, points[1].y};
    // i * step is at most count - 1, so no position is formed past it.
    for (int32_t i = 1; i <= kExtentSamples && 1 + i * step < count; ++i)
        WidenBounds(points, 1 + i * step, 2 + i * step, &bounds);
    return bounds.x1 - bounds.x0 >= kLeastExtent / 2 && bounds.y1 - bounds.y0 >= kLeastExtent / 2;
}
#endif

// The counts are set to 0 and read only between the points' smallest and
// largest x (columns) and y (rows): every count outside is 0 and so could
// neither end a line's extent nor make a thick column, and the walks stop
// where the points end instead of at the page's edge, with the same
// outcome. A long list instead has its whole count arrays cleared and its
// extent taken while it is counted, so that it is read once. The extent
// is left in *extent whenever the list has a point to count.
bool HasFrameShape(const PixelPoint *points, int32_t count, int32_t width, int32_t height,
                   int32_t *columns, int32_t *rows, PointBounds *extent) {
    if (count <= 1) return false;  // no point is counted
    PointBounds bounds{};
#ifdef REVERSE_FRAME_SSE2
    const bool fused = count > 4 && width < INT16_MAX && height < INT16_MAX &&
                       (count - 1) * kCountsPerFusedPoint >= static_cast<int64_t>(width) + height &&
                       SamplesMayPassExtent(points, count);
#else
    // Without SSE2 every list takes its extent first; the page's size is
    // then not needed.
    (void)width;
    (void)height;
    const bool fused = false;
#endif
    if (fused) {
#ifdef REVERSE_FRAME_SSE2
        std::memset(columns, 0, static_cast<size_t>(width) * sizeof(int32_t));
        std::memset(rows, 0, static_cast<size_t>(height) * sizeof(int32_t));
        bounds = CountPointsWithExtent(points, count, columns, rows);
#endif
    } else {
        bounds = PointExtent(points + 1, count - 1);
    }
    *extent = bounds;
    const int32_t c0 = bounds.x0;
    const int32_t c1 = bounds.x1;
    const int32_t r0 = bounds.y0;
    const int32_t r1 = bounds.y1;
    // Both extents must reach kLeastExtent, whatever the counts; most
    // outlines (the holes of letters) are smaller and are not counted.
    if (r1 - r0 < kLeastExtent || c1 - c0 < kLeastExtent) return false;
    if (!fused) {
        std::memset(columns + c0, 0, static_cast<size_t>(c1 - c0 + 1) * sizeof(int32_t));
        std::memset(rows + r0, 0, static_cast<size_t>(r1 - r0 + 1) * sizeof(int32_t));
        CountPoints(points, count, columns, rows);
    }
    if (!SpansWithTwoPointLines(rows, r0, r1)) return false;
    if (!SpansWithTwoPointLines(columns, c0, c1)) return false;

    const int32_t middle = (c0 + c1) / 2;
    const int32_t tolerance = (c1 - c0) / kToleranceDivisor;
    int32_t left = middle;
    while (left >= c0 && columns[left] <= kThickColumn) --left;
    if (left < c0 || left - c0 > tolerance) return false;
    int32_t right = middle;
    while (right <= c1 && columns[right] <= kThickColumn) ++right;
    if (right > c1 || c1 - right > tolerance) return false;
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
 *           *extent (IsFrameShapeWithExtent): the smallest and largest x
 *           and y of the counted points, whenever *isFrame is 1
 *   Result: 0, or 4 when a count array cannot be obtained
 *   Notes:  every counted point must lie inside the page. The count arrays
 *           are obtained for the whole page but cleared and read only over
 *           the points' extent, so a small outline costs only its size.
 */
int32_t IsFrameShape(const PixelPoint *points, int32_t count, int32_t width,
                     int32_t height, int32_t *isFrame) {
    PointBounds extent{};
    return IsFrameShapeWithExtent(points, count, width, height, isFrame, &extent);
}

int32_t IsFrameShapeWithExtent(const PixelPoint *points, int32_t count, int32_t width,
                               int32_t height, int32_t *isFrame, PointBounds *extent) {
    *isFrame = 0;
    auto *columns = static_cast<int32_t *>(ObtainBlock(width, sizeof(int32_t)));
    if (columns == nullptr) return 4;
    auto *rows = static_cast<int32_t *>(ObtainBlock(height, sizeof(int32_t)));
    if (rows == nullptr) {
        ReleaseBlock(columns);
        return 4;
    }
    if (HasFrameShape(points, count, width, height, columns, rows, extent)) *isFrame = 1;

    ReleaseBlock(rows);
    ReleaseBlock(columns);
    return 0;
}

}  // namespace reverse
