// SPDX-License-Identifier: BSD-2-Clause
// point_extent.h - the smallest and largest x and y of a point list.
//
// The frame test and the region box both reduce a traced list, often
// thousands of points, to its extent. With SSE2 (the x86-64 baseline)
// eight points are taken at a time: their coordinates are packed to 16
// bits with signed saturation and reduced with the 16-bit minimum and
// maximum. Saturation is monotonic, so the packed minimum is the
// saturated true minimum: whenever it lies strictly between the 16-bit
// limits it is the true value, and only a list that reaches a limit is
// reduced again at full width. Pages are far smaller than that.
#ifndef REVERSE_DETECT_POINT_EXTENT_H
#define REVERSE_DETECT_POINT_EXTENT_H

#include <cstdint>

#include "bitmap/row_bitmap.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REVERSE_POINT_EXTENT_SSE2 1
#endif

namespace reverse {

// The smallest and largest x and y of the points.
struct PointBounds {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// Widens bounds to take in points[first] to points[count - 1], one at a
// time at full width.
inline void WidenBounds(const PixelPoint *points, int32_t first, int32_t count,
                        PointBounds *bounds) {
    PointBounds b = *bounds;
    for (int32_t k = first; k < count; ++k) {
        const PixelPoint p = points[k];
        b.x0 = p.x < b.x0 ? p.x : b.x0;
        b.x1 = p.x > b.x1 ? p.x : b.x1;
        b.y0 = p.y < b.y0 ? p.y : b.y0;
        b.y1 = p.y > b.y1 ? p.y : b.y1;
    }
    *bounds = b;
}

#ifdef REVERSE_POINT_EXTENT_SSE2
namespace point_extent_detail {

// Eight points from points[k]: x, y, x, y, ... as saturated 16-bit lanes,
// in two registers.
inline void LoadPacked(const PixelPoint *points, int32_t k, __m128i *first, __m128i *second) {
    static_assert(sizeof(PixelPoint) == 8, "a point is two 32-bit words");
    const auto *at = reinterpret_cast<const __m128i *>(points + k);
    *first = _mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    *second = _mm_packs_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3));
}

// Folds eight lanes x, y, x, y, ... to lane 0 (x) and lane 1 (y).
inline __m128i FoldMin(__m128i v) {
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}
inline __m128i FoldMax(__m128i v) {
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Lanes 0 and 1, sign-extended.
inline void LowLanes(__m128i v, int32_t *x, int32_t *y) {
    const auto both = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    *x = static_cast<int16_t>(static_cast<uint16_t>(both & 0xFFFFu));
    *y = static_cast<int16_t>(static_cast<uint16_t>(both >> 16));
}

inline bool InsideLimits(int32_t value) {
    return value > INT16_MIN && value < INT16_MAX;
}

}  // namespace point_extent_detail
#endif

// The bounds of points[0] to points[count - 1]; count >= 1.
inline PointBounds PointExtent(const PixelPoint *points, int32_t count) {
    PointBounds bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    int32_t k = 1;
#ifdef REVERSE_POINT_EXTENT_SSE2
    namespace d = point_extent_detail;
    constexpr int32_t kStep = 8;
    if (count >= kStep) {
        __m128i low;
        __m128i lowToo;
        d::LoadPacked(points, 0, &low, &lowToo);
        __m128i high = low;
        __m128i highToo = lowToo;
        for (k = kStep; k + kStep <= count; k += kStep) {
            __m128i first;
            __m128i second;
            d::LoadPacked(points, k, &first, &second);
            low = _mm_min_epi16(low, first);
            lowToo = _mm_min_epi16(lowToo, second);
            high = _mm_max_epi16(high, first);
            highToo = _mm_max_epi16(highToo, second);
        }
        low = d::FoldMin(_mm_min_epi16(low, lowToo));
        high = d::FoldMax(_mm_max_epi16(high, highToo));
        d::LowLanes(low, &bounds.x0, &bounds.y0);
        d::LowLanes(high, &bounds.x1, &bounds.y1);
        if (!d::InsideLimits(bounds.x0) || !d::InsideLimits(bounds.y0) ||
            !d::InsideLimits(bounds.x1) || !d::InsideLimits(bounds.y1)) {
            bounds = PointBounds{points[0].x, points[0].y, points[0].x, points[0].y};
            k = 1;
        }
    }
#endif
    WidenBounds(points, k, count, &bounds);
    return bounds;
}

}  // namespace reverse

#endif
