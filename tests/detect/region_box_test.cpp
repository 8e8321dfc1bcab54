// SPDX-License-Identifier: BSD-2-Clause
// Region box: the inclusive bounding box of the first count points, and
// (0, 0, 0, 0) when no point is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "support/stage_helpers.h"

namespace {

using reverse::PixelPoint;
using reverse::RegionBox;
using reverse_test::Pt;

// Checks ComputeRegionBox in three ways: a table of small hand-written cases, a rectangle's ring
// of points taken in both directions, and a sweep that puts one extreme coordinate at each
// position of a list. The table and the ring compare with fixed numbers, while the sweep works out
// its expected box with a plain min/max loop. Each test builds its own points and result box, so
// none depends on another having run.
struct BoxCase {
    const char *name;
    int32_t width, height;
    std::vector<PixelPoint> points;
    // Passed separately from points.size(), so a case can ask for zero, a negative number or fewer
    // points than it lists. It must not exceed the list's length, since the call receives only a
    // bare pointer and this count.
    int32_t count;
    RegionBox box;
};

class RegionBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RegionBoxTest, MatchesTable) {
    const BoxCase &c = GetParam();
    // No expected box in the table holds a negative value, so a field the call leaves unwritten
    // fails its check. This matters most for the zero and negative counts, where the zeros have to
    // be written.
    RegionBox box{-99, -98, -97, -96};
    reverse::ComputeRegionBox(c.points.data(), c.count, c.width, c.height, &box);
    EXPECT_EQ(box.x0, c.box.x0);
    EXPECT_EQ(box.y0, c.box.y0);
    EXPECT_EQ(box.x1, c.box.x1);
    EXPECT_EQ(box.y1, c.box.y1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegionBoxTest,
    ::testing::Values(
        BoxCase{"CountZero", 50, 40, {Pt(7, 9), Pt(20, 30)}, 0, {0, 0, 0, 0}},
        BoxCase{"CountNegative", 50, 40, {Pt(7, 9)}, -3, {0, 0, 0, 0}},
        BoxCase{"CountZeroOnePixelPage", 1, 1, {Pt(0, 0)}, 0, {0, 0, 0, 0}},
        BoxCase{"SinglePoint", 50, 40, {Pt(7, 9)}, 1, {7, 9, 7, 9}},
        BoxCase{"RepeatedPoint", 50, 40, {Pt(7, 9), Pt(7, 9), Pt(7, 9)}, 3, {7, 9, 7, 9}},
        BoxCase{"OriginPoint", 50, 40, {Pt(0, 0)}, 1, {0, 0, 0, 0}},
        BoxCase{"LastPixel", 50, 40, {Pt(49, 39)}, 1, {49, 39, 49, 39}},
        BoxCase{"ColumnZero", 50, 40, {Pt(0, 5), Pt(0, 9), Pt(0, 2)}, 3, {0, 2, 0, 9}},
        BoxCase{"RowZero", 50, 40, {Pt(3, 0), Pt(8, 0), Pt(5, 0)}, 3, {3, 0, 8, 0}},
        BoxCase{"WholePage", 50, 40, {Pt(10, 10), Pt(49, 0), Pt(0, 39)}, 3, {0, 0, 49, 39}},
        // Only the first count points are used.
        BoxCase{"LaterPointsIgnored", 50, 40, {Pt(10, 12), Pt(14, 11), Pt(45, 35), Pt(0, 0)}, 2,
                {10, 11, 14, 12}}),
    [](const ::testing::TestParamInfo<BoxCase> &tpi) { return std::string(tpi.param.name); });

// The box of a rectangle's outline points, in any order, is the rectangle.
TEST(RegionBox, RectangleOutline) {
    auto ring = reverse_test::RingPoints(100, 50, 299, 129);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "clockwise" : "reversed");
        // A fresh box for each pass keeps the first pass's result from satisfying the second
        // pass's checks.
        RegionBox box{};
        reverse::ComputeRegionBox(ring.data(), static_cast<int32_t>(ring.size()), 400, 200, &box);
        EXPECT_EQ(box.x0, 100);
        EXPECT_EQ(box.y0, 50);
        EXPECT_EQ(box.x1, 299);
        EXPECT_EQ(box.y1, 129);
        // Copied into a separate vector first, because a vector must not be assigned from
        // iterators into itself.
        std::vector<PixelPoint> reversed(ring.rbegin(), ring.rend());
        ring = reversed;
    }
}

// Coordinates at and beyond the 16-bit limits, anywhere in a longer list:
// the box is still the exact extent, folded with the start values
// (width - 1, height - 1, 0, 0) as the points may lie outside the page.
TEST(RegionBox, CoordinatesBeyondSixteenBits) {
    constexpr int32_t kWidth = 50;
    constexpr int32_t kHeight = 40;
    const std::vector<int32_t> extremes{INT32_MIN, -70000, -32769, -32768, -32767, -1,
                                        32766,     32767,  32768,  70000,  INT32_MAX};
    for (const int32_t count : {8, 9, 16, 21}) {
        for (size_t at = 0; at < static_cast<size_t>(count); ++at) {
            for (const int32_t value : extremes) {
                for (const bool inX : {true, false}) {
                    std::vector<PixelPoint> points;
                    // The ordinary points stay within x 10 to 16 and y 5 to 9, inside the page.
                    for (int32_t k = 0; k < count; ++k) points.push_back(Pt(10 + k % 7, 5 + k % 5));
                    (inX ? points[at].x : points[at].y) = value;
                    // For example, 8 points with x = -70000 at position 0 give (-70000, 5, 16, 9):
                    // only x0 moves, as position 7 also has x = 10 and the y values are untouched.
                    RegionBox expected{kWidth - 1, kHeight - 1, 0, 0};
                    for (const PixelPoint p : points) {
                        expected.x0 = std::min(expected.x0, p.x);
                        expected.x1 = std::max(expected.x1, p.x);
                        expected.y0 = std::min(expected.y0, p.y);
                        expected.y1 = std::max(expected.y1, p.y);
                    }
                    RegionBox box{};
                    reverse::ComputeRegionBox(points.data(), count, kWidth, kHeight, &box);
                    SCOPED_TRACE(std::to_string(count) + " points, " + (inX ? "x" : "y") + " = " +
                                 std::to_string(value) + " at " + std::to_string(at));
                    EXPECT_EQ(box.x0, expected.x0);
                    EXPECT_EQ(box.y0, expected.y0);
                    EXPECT_EQ(box.x1, expected.x1);
                    EXPECT_EQ(box.y1, expected.y1);
                }
            }
        }
    }
}

}  // namespace
