// SPDX-License-Identifier: BSD-2-Clause
// stage_helpers.h - small shared helpers for the white-box stage tests:
// whole-bitmap comparison with a readable difference report, rectangle
// outlines as points and as mask pixels, point lists as comparable pairs,
// and a deterministic pseudo-random source for page content.
#ifndef REVERSE_TESTS_SUPPORT_STAGE_HELPERS_H
#define REVERSE_TESTS_SUPPORT_STAGE_HELPERS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "support/test_bitmap.h"

namespace reverse_test {

using Pair = std::pair<int32_t, int32_t>;

inline reverse::PixelPoint Pt(int32_t x, int32_t y) { return reverse::PixelPoint{x, y}; }

// The first n points of a list as (x, y) pairs, for EXPECT_EQ.
inline std::vector<Pair> ToPairs(const reverse::PixelPoint *points, int32_t n) {
    std::vector<Pair> pairs;
    for (int32_t i = 0; i < n; ++i)
        pairs.emplace_back(points[i].x, points[i].y);
    return pairs;
}

inline std::vector<Pair> ToPairs(const std::vector<reverse::PixelPoint> &points) {
    return ToPairs(points.data(), static_cast<int32_t>(points.size()));
}

// Every pixel of the one-pixel outline of the inclusive rectangle, each
// once, clockwise from the top-left corner.
inline std::vector<reverse::PixelPoint> RingPoints(int32_t x0, int32_t y0, int32_t x1,
                                                   int32_t y1) {
    std::vector<reverse::PixelPoint> ring;
    for (int32_t x = x0; x <= x1; ++x) ring.push_back(Pt(x, y0));
    for (int32_t y = y0 + 1; y <= y1; ++y) ring.push_back(Pt(x1, y));
    if (y1 > y0)
        for (int32_t x = x1 - 1; x >= x0; --x) ring.push_back(Pt(x, y1));
    if (x1 > x0)
        for (int32_t y = y1 - 1; y > y0; --y) ring.push_back(Pt(x0, y));
    return ring;
}

// Gives every pixel of the rectangle's one-pixel outline the value set.
inline void PutRing(TestBitmap &bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    bool set) {
    for (const auto &p : RingPoints(x0, y0, x1, y1)) bitmap.Put(p.x, p.y, set);
}

// A copy of bitmap whose pixels are the same and whose spare bits (the
// bits of each row's last byte after the last pixel) are all set or all
// clear.
inline TestBitmap WithSpareBits(const TestBitmap &bitmap, bool set) {
    TestBitmap copy(bitmap.width(), bitmap.height(), false, set);
    for (int32_t y = 0; y < bitmap.height(); ++y)
        for (int32_t x = 0; x < bitmap.width(); ++x) copy.Put(x, y, bitmap.Get(x, y));
    return copy;
}

// A deterministic linear congruential source, so that failures repeat.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // True with probability percent / 100.
    bool Chance(uint32_t percent) { return Next() % 100u < percent; }

private:
    uint32_t state_;
};

// Gives every pixel of the inclusive rectangle a random value, set with
// the given probability in percent.
inline void Scatter(TestBitmap &bitmap, Lcg &random, uint32_t percentSet, int32_t x0,
                    int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) bitmap.Put(x, y, random.Chance(percentSet));
}

// Compares two bitmaps byte for byte (spare bits included) and, when they
// differ, lists the first differing pixels and spare-bit bytes.
inline ::testing::AssertionResult SameBitmap(const TestBitmap &actual,
                                             const TestBitmap &expected) {
    const std::string difference = PageDifference(actual, expected);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

}  // namespace reverse_test

#endif
