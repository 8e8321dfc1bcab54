// SPDX-License-Identifier: BSD-2-Clause
// Frame test: points 1 to count - 1 must span at least 51 rows and 51
// columns, be crossed by two points in more than half of the rows and of
// the columns, and have a thick column near each end, found by walking
// out from the middle column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "detect/point_extent.h"
#include "mask/mask.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse::PixelPoint;
using reverse_test::Pair;
using reverse_test::Pt;
using reverse_test::RingPoints;
using reverse_test::TestBitmap;

constexpr int32_t kPage = 200;
constexpr PixelPoint kFarAway{199, 199};

struct FrameResult {
    int32_t result;
    int32_t flag;
};

// Runs IsFrameShape, and IsFrameShapeWithExtent, which must agree with it
// and, on a frame, give the extent of the counted points.
FrameResult Frame(const std::vector<PixelPoint> &list, int32_t count, int32_t width = kPage,
                  int32_t height = kPage) {
    FrameResult r{-1, 7};
    reverse_test::ResetHeap();
    r.result = reverse::IsFrameShape(list.data(), count, width, height, &r.flag);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0) << "a count array was not released";

    int32_t flag = 7;
    reverse::PointBounds extent{-1, -1, -1, -1};
    EXPECT_EQ(reverse::IsFrameShapeWithExtent(list.data(), count, width, height, &flag, &extent),
              r.result);
    EXPECT_EQ(flag, r.flag);
    if (flag == 1) {
        reverse::PointBounds counted{list[1].x, list[1].y, list[1].x, list[1].y};
        for (size_t k = 2; k < static_cast<size_t>(count); ++k) {
            counted.x0 = std::min(counted.x0, list[k].x);
            counted.y0 = std::min(counted.y0, list[k].y);
            counted.x1 = std::max(counted.x1, list[k].x);
            counted.y1 = std::max(counted.y1, list[k].y);
        }
        EXPECT_EQ(Pair(extent.x0, extent.y0), Pair(counted.x0, counted.y0));
        EXPECT_EQ(Pair(extent.x1, extent.y1), Pair(counted.x1, counted.y1));
    }
    return r;
}

// The list that counts exactly the named points: first at position 0
// (never counted), then the named ones. Returns the flag for count =
// the list's length.
int32_t FlagFor(const std::vector<PixelPoint> &named, PixelPoint first = kFarAway) {
    std::vector<PixelPoint> list{first};
    list.insert(list.end(), named.begin(), named.end());
    const FrameResult r = Frame(list, static_cast<int32_t>(list.size()));
    EXPECT_EQ(r.result, 0);
    return r.flag;
}

std::vector<PixelPoint> Mirrored(std::vector<PixelPoint> points, int32_t c0, int32_t c1) {
    for (auto &p : points) p.x = c0 + c1 - p.x;
    return points;
}

// The rectangle outline with corners (10, 10) and (x1, y1): the extents
// are x1 - 10 and y1 - 10, and a difference of 50 is enough. The last two
// are long, thin outlines, like a thick rule's.
TEST(IsFrameShape, ExtentThresholds) {
    struct Case {
        int32_t x1, y1, flag;
    };
    for (const Case c : {Case{110, 60, 1}, Case{110, 59, 0}, Case{60, 110, 1}, Case{59, 110, 0},
                         Case{60, 60, 1}, Case{59, 59, 0}, Case{190, 25, 0}, Case{25, 190, 0}}) {
        SCOPED_TRACE("corner (" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")");
        EXPECT_EQ(FlagFor(RingPoints(10, 10, c.x1, c.y1)), c.flag);
    }
}

// The rectangle outline (10, 10) to (110, 59) spans only 49 rows; a last
// point in row 60 makes it 50 and the outline passes, so the last point
// must reach the extent wherever it falls among the points counted
// together: `extra` copies of the corner (10, 10), which change no
// verdict, move it. On the 200 x 200 page the list is long against the
// page and on the 4000 x 200 page short, so both ways of taking the
// extent are used; with 20000 copies, points taken evenly over the long
// list show little of the ring, and the list still passes.
TEST(IsFrameShape, LastPointDecidesTheExtent) {
    for (const int32_t width : {kPage, 4000}) {
        for (const int32_t extra : {0, 1, 2, 3, 20000}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(extra) +
                         " extra corner points");
            std::vector<PixelPoint> list{kFarAway};
            for (int32_t i = 0; i < extra; ++i) list.push_back(Pt(10, 10));
            const std::vector<PixelPoint> ring = RingPoints(10, 10, 110, 59);
            list.insert(list.end(), ring.begin(), ring.end());
            list.push_back(Pt(60, 60));
            const auto count = static_cast<int32_t>(list.size());
            for (const int32_t counted : {count, count - 1}) {
                const FrameResult r = Frame(list, counted, width, kPage);
                EXPECT_EQ(r.result, 0);
                EXPECT_EQ(r.flag, counted == count ? 1 : 0) << "count " << counted;
            }
        }
    }
}

// Columns past 32767 on a wide page: the same outlines pass and fail as
// near the page's start.
TEST(IsFrameShape, ColumnsOfAWidePage) {
    constexpr int32_t kWide = 40000;
    struct Case {
        int32_t x0, x1, flag;
    };
    for (const Case c : {Case{32700, 32800, 1}, Case{32717, 32767, 1}, Case{32718, 32767, 0},
                         Case{39900, 39999, 1}, Case{39950, 39999, 0}}) {
        SCOPED_TRACE("columns " + std::to_string(c.x0) + " to " + std::to_string(c.x1));
        std::vector<PixelPoint> list{Pt(0, 0)};
        const std::vector<PixelPoint> ring = RingPoints(c.x0, 10, c.x1, 70);
        list.insert(list.end(), ring.begin(), ring.end());
        const FrameResult r = Frame(list, static_cast<int32_t>(list.size()), kWide, 100);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.flag, c.flag);
    }
}

// Position 0 is never counted, nor is anything from position count on.
TEST(IsFrameShape, OnlyPositionsOneToCountMinusOneMatter) {
    const std::vector<PixelPoint> frame = RingPoints(10, 10, 110, 70);
    for (const PixelPoint first : {kFarAway, Pt(0, 0), Pt(10, 10), Pt(60, 40), Pt(60, 10)}) {
        SCOPED_TRACE("position 0 at (" + std::to_string(first.x) + "," +
                     std::to_string(first.y) + ")");
        EXPECT_EQ(FlagFor(frame, first), 1);
    }
    // Counted, (10, 60) would stretch an outline of extent 49 to 50 and
    // make it pass.
    EXPECT_EQ(FlagFor(RingPoints(10, 10, 110, 59), Pt(10, 60)), 0);

    // Points after the counted ones would make the middle column thick.
    std::vector<PixelPoint> list{kFarAway};
    list.insert(list.end(), frame.begin(), frame.end());
    const auto count = static_cast<int32_t>(list.size());
    for (int32_t y = 11; y <= 40; ++y) list.push_back(Pt(60, y));
    const FrameResult r = Frame(list, count);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.flag, 1);
}

// No point is counted for a count of 1 or less, and the flag is written 0.
TEST(IsFrameShape, CountOfOneOrLessFails) {
    std::vector<PixelPoint> list{Pt(10, 10)};
    const std::vector<PixelPoint> frame = RingPoints(10, 10, 110, 70);
    list.insert(list.end(), frame.begin() + 1, frame.end());
    ASSERT_EQ(Frame(list, static_cast<int32_t>(list.size())).flag, 1);
    for (int32_t count : {1, 0, -1, -1000}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const FrameResult r = Frame(list, count);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.flag, 0);
    }
}

// Rows r0..r1 with r1 - r0 = extent; columns 20..120. Every middle row has
// a point in column 20; all but the first extent - 1 - twoPointRows of them
// also one in column 120, so exactly twoPointRows rows among r0..r1 - 1
// hold two points.
std::vector<PixelPoint> RowsWithTwoPoints(int32_t extent, int32_t twoPointRows) {
    const int32_t r0 = 20, r1 = 20 + extent;
    std::vector<PixelPoint> points;
    for (int32_t x = 20; x <= 120; ++x) {
        points.push_back(Pt(x, r0));
        points.push_back(Pt(x, r1));
    }
    const int32_t oneSided = extent - 1 - twoPointRows;
    for (int32_t y = r0 + 1; y < r1; ++y) {
        points.push_back(Pt(20, y));
        if (y - r0 - 1 >= oneSided) points.push_back(Pt(120, y));
    }
    return points;
}

// Columns c0..c1 with c1 - c0 = extent; rows 20..120. Every middle column
// has its top point; all but the first extent - 1 - twoPointColumns of
// them also their bottom point.
std::vector<PixelPoint> ColumnsWithTwoPoints(int32_t extent, int32_t twoPointColumns) {
    const int32_t c0 = 20, c1 = 20 + extent;
    std::vector<PixelPoint> points;
    for (int32_t y = 20; y <= 120; ++y) {
        points.push_back(Pt(c0, y));
        points.push_back(Pt(c1, y));
    }
    const int32_t oneSided = extent - 1 - twoPointColumns;
    for (int32_t x = c0 + 1; x < c1; ++x) {
        points.push_back(Pt(x, 20));
        if (x - c0 - 1 >= oneSided) points.push_back(Pt(x, 120));
    }
    return points;
}

// More than (r1 - r0) / 2 two-point rows, and more than (c1 - c0) / 2
// two-point columns, are needed.
TEST(IsFrameShape, TwoPointThresholds) {
    struct Case {
        bool rows;
        int32_t extent, twoPoint, flag;
    };
    for (const Case c : {Case{true, 60, 30, 0}, Case{true, 60, 31, 1}, Case{true, 51, 25, 0},
                         Case{true, 51, 26, 1}, Case{false, 60, 30, 0}, Case{false, 60, 31, 1},
                         Case{false, 51, 25, 0}, Case{false, 51, 26, 1}}) {
        SCOPED_TRACE(std::string(c.rows ? "rows" : "columns") + " extent " +
                     std::to_string(c.extent) + " two-point " + std::to_string(c.twoPoint));
        const auto points = c.rows ? RowsWithTwoPoints(c.extent, c.twoPoint)
                                   : ColumnsWithTwoPoints(c.extent, c.twoPoint);
        EXPECT_EQ(FlagFor(points), c.flag);
    }
}

// Row r1 and column c1 are not looked at in the two-point counts. Rows
// 20..80 over columns 20..120: rows 20 and 79 are full, row 80 (r1) holds
// only its two ends, and twoPointRows of rows 21..78 hold both sides.
std::vector<PixelPoint> LastRowWithTwoPoints(int32_t twoPointRows) {
    std::vector<PixelPoint> points;
    for (int32_t x = 20; x <= 120; ++x) {
        points.push_back(Pt(x, 20));
        points.push_back(Pt(x, 79));
    }
    points.push_back(Pt(20, 80));
    points.push_back(Pt(120, 80));
    for (int32_t y = 21; y <= 78; ++y) {
        points.push_back(Pt(20, y));
        if (y - 21 < twoPointRows) points.push_back(Pt(120, y));
    }
    return points;
}

// Columns 20..80 over rows 20..120: columns 20 and 79 are full (79 is the
// right side's thick column, within the tolerance 6 of c1), column 80 (c1)
// holds only its two ends, and twoPointColumns of columns 21..78 hold both
// the top and the bottom point.
std::vector<PixelPoint> LastColumnWithTwoPoints(int32_t twoPointColumns) {
    std::vector<PixelPoint> points;
    for (int32_t y = 20; y <= 120; ++y) {
        points.push_back(Pt(20, y));
        points.push_back(Pt(79, y));
    }
    points.push_back(Pt(80, 20));
    points.push_back(Pt(80, 120));
    for (int32_t x = 21; x <= 78; ++x) {
        points.push_back(Pt(x, 20));
        if (x - 21 < twoPointColumns) points.push_back(Pt(x, 120));
    }
    return points;
}

TEST(IsFrameShape, LastRowAndColumnNotInTwoPointCounts) {
    // 31 of rows 20..79 pass; 30 fail, although row 80 holds two points.
    EXPECT_EQ(FlagFor(LastRowWithTwoPoints(31)), 1);
    EXPECT_EQ(FlagFor(LastRowWithTwoPoints(30)), 0);
    EXPECT_EQ(FlagFor(LastColumnWithTwoPoints(31)), 1);
    EXPECT_EQ(FlagFor(LastColumnWithTwoPoints(30)), 0);
}

// An outline that fills a 121 x 61 page, from row and column 0 to the last
// ones: rows 0 and 60 full, column 0 full, and 31 of rows 1..59 also with
// a point in column 120, the 31st of them last in the list. Without that
// last point only 30 of rows 0..59 hold two points and the outline fails,
// so it must be counted wherever it falls among the points counted
// together; `extra` copies of the corner (0, 0), which change no verdict,
// move it.
TEST(IsFrameShape, LastPointDecidesOnAPageFilledToItsEdges) {
    constexpr int32_t kWidth = 121, kHeight = 61;
    for (const int32_t extra : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(extra) + " extra corner points");
        std::vector<PixelPoint> list{Pt(60, 30)};
        for (int32_t i = 0; i < extra; ++i) list.push_back(Pt(0, 0));
        for (int32_t x = 0; x < kWidth; ++x) {
            list.push_back(Pt(x, 0));
            list.push_back(Pt(x, kHeight - 1));
        }
        for (int32_t y = 1; y < kHeight - 1; ++y) list.push_back(Pt(0, y));
        for (int32_t y = 1; y <= 31; ++y) list.push_back(Pt(kWidth - 1, y));
        const auto count = static_cast<int32_t>(list.size());
        for (const int32_t counted : {count, count - 1}) {
            const FrameResult r = Frame(list, counted, kWidth, kHeight);
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.flag, counted == count ? 1 : 0) << "count " << counted;
        }
    }
}

// Rows 20..80, columns 20..120 (tolerance 10, middle 70). Column 20 holds
// exactly leftPoints points; the other middle rows have their left point
// spread over columns 22 to 24, none of which gets more than 16 points.
std::vector<PixelPoint> LeftSideWithPoints(int32_t leftPoints) {
    std::vector<PixelPoint> points;
    for (int32_t x = 20; x <= 120; ++x) {
        points.push_back(Pt(x, 20));
        points.push_back(Pt(x, 80));
    }
    for (int32_t y = 21; y <= 79; ++y) {
        const int32_t i = y - 21;
        const int32_t inColumn20 = leftPoints - 2;  // the corners are in column 20 already
        points.push_back(i < inColumn20 ? Pt(20, y) : Pt(22 + (i - inColumn20) % 3, y));
        points.push_back(Pt(120, y));
    }
    return points;
}

// A thick column holds more than 20 points: a side whose only candidate
// holds 20 fails, 21 passes, on either side.
TEST(IsFrameShape, ThickColumnNeedsMoreThanTwentyPoints) {
    for (const bool right : {false, true})
        for (const int32_t n : {20, 21}) {
            SCOPED_TRACE(std::string(right ? "right" : "left") + " side with " +
                         std::to_string(n) + " points");
            auto points = LeftSideWithPoints(n);
            if (right) points = Mirrored(points, 20, 120);
            EXPECT_EQ(FlagFor(points), n == 21 ? 1 : 0);
        }
    // Position 0 in column 20 would make the 20 points 21 if it were counted.
    EXPECT_EQ(FlagFor(LeftSideWithPoints(20), Pt(20, 50)), 0);
}

// Columns 20..120 (extent 100, tolerance 10), rows 20..80, with the left
// side's points in column 20 + offset: the only thick column on the left.
std::vector<PixelPoint> LeftSideAt(int32_t offset) {
    std::vector<PixelPoint> points;
    for (int32_t x = 20; x <= 120; ++x) {
        points.push_back(Pt(x, 20));
        points.push_back(Pt(x, 80));
    }
    for (int32_t y = 21; y <= 79; ++y) {
        points.push_back(Pt(20 + offset, y));
        points.push_back(Pt(120, y));
    }
    return points;
}

TEST(IsFrameShape, ToleranceThresholds) {
    for (const bool right : {false, true})
        for (const int32_t offset : {0, 1, 10, 11, 20}) {
            SCOPED_TRACE(std::string(right ? "right" : "left") + " side at offset " +
                         std::to_string(offset));
            auto points = LeftSideAt(offset);
            if (right) points = Mirrored(points, 20, 120);
            EXPECT_EQ(FlagFor(points), offset <= 10 ? 1 : 0);
        }
}

// The outline of (10, 10)-(110, 70) plus 21 points in one column, rows 11
// to 31: the walks stop at the thick column nearest the middle (60).
TEST(IsFrameShape, ExtraThickColumn) {
    struct Case {
        int32_t column, flag;
    };
    for (const Case c : {Case{20, 1}, Case{21, 0}, Case{60, 0}, Case{61, 0}, Case{99, 0},
                         Case{100, 1}}) {
        SCOPED_TRACE("extra column " + std::to_string(c.column));
        auto points = RingPoints(10, 10, 110, 70);
        for (int32_t y = 11; y <= 31; ++y) points.push_back(Pt(c.column, y));
        EXPECT_EQ(FlagFor(points), c.flag);
    }
}

// Traces the outline that the first seed of an ink page leads to, the way
// the driver does: complement, close, extract, seed, trace. Returns the
// list and n, the position of its closing copy.
struct Traced {
    std::vector<PixelPoint> list;
    int32_t n = 0;
    PixelPoint seed{-1, -1};
};

Traced TraceFirstSeed(TestBitmap &page) {
    const int32_t width = page.width(), height = page.height();
    TestBitmap mask(width, height, false);
    reverse::ComplementCopyRows(mask.rows(), page.rows(), width, height);
    reverse::CloseShortRuns(mask.rows(), width, height);
    Traced t;
    reverse_test::ResetHeap();
    EXPECT_EQ(reverse::ExtractEdges(mask.rows(), width, height), 0);
    std::vector<PixelPoint> seeds(16);
    const int32_t seedCount = reverse::FindSeeds(mask.rows(), width, height, seeds.data(), 16);
    if (seedCount < 1) {
        ADD_FAILURE() << "no seed";
        return t;
    }
    t.seed = seeds[0];
    const int32_t capacity = 4 * (width + height);
    t.list.assign(static_cast<size_t>(capacity), Pt(-1, -1));
    int32_t count = 0;
    EXPECT_EQ(reverse::TraceRegion(mask.rows(), width, height, seeds[0], t.list.data(),
                                   capacity, &count),
              0);
    for (int32_t k = 1; k < capacity; ++k) {
        const PixelPoint p = t.list[static_cast<size_t>(k)];
        if (p.x == t.list[0].x && p.y == t.list[0].y) {
            t.n = k;
            break;
        }
    }
    EXPECT_EQ(count, t.n + 1);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
    return t;
}

// The ink pixels that have a paper pixel among their eight neighbours.
std::set<Pair> InkRim(const TestBitmap &page) {
    std::set<Pair> rim;
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x) {
            if (!page.Get(x, y)) continue;
            bool paperNear = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < page.width() && ny < page.height() &&
                        !page.Get(nx, ny))
                        paperNear = true;
                }
            if (paperNear) rim.emplace(x, y);
        }
    return rim;
}

// The driver hands the frame test n - 1 points of the trace.
struct ShapeCase {
    const char *name;
    std::vector<reverse::RegionBox> inkBars;
    int32_t flag;
};

class TracedShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TracedShapeTest, FlagOfTracedOutline) {
    const ShapeCase &c = GetParam();
    TestBitmap page(400, 300, false);
    for (const auto &bar : c.inkBars) page.Fill(bar.x0, bar.y0, bar.x1, bar.y1, true);
    const Traced t = TraceFirstSeed(page);
    ASSERT_GT(t.n, 1);
    EXPECT_EQ(t.seed.x, 100);
    EXPECT_EQ(t.seed.y, 50);
    const std::vector<Pair> recorded = reverse_test::ToPairs(t.list.data(), t.n);
    EXPECT_EQ(std::set<Pair>(recorded.begin(), recorded.end()), InkRim(page))
        << "the trace did not gather the shape's outline";
    const FrameResult r = Frame(t.list, t.n - 1, page.width(), page.height());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TracedShapeTest,
    ::testing::Values(
        // The solid rectangle (100, 50)-(299, 129): its outline passes.
        ShapeCase{"Rectangle", {{100, 50, 299, 129}}, 1},
        // Γ: a 200 x 30 bar along the top and a 16 x 200 bar down the left.
        ShapeCase{"Gamma", {{100, 50, 299, 79}, {100, 50, 115, 249}}, 1},
        // Its mirror about the diagonal: the inner corner's column 129 is
        // the first thick column left of the middle, 29 from c0.
        ShapeCase{"GammaMirrored", {{100, 50, 129, 249}, {100, 50, 299, 65}}, 0}),
    [](const ::testing::TestParamInfo<ShapeCase> &tpi) { return std::string(tpi.param.name); });

// The rectangle example on the mask itself: the 400 x 200 mask holding only
// the outline of (100, 50)-(299, 129), traced from (100, 50); the driver
// passes count 555.
TEST(IsFrameShape, ExampleFromTrace) {
    TestBitmap mask(400, 200, true);
    reverse_test::PutRing(mask, 100, 50, 299, 129, false);
    std::vector<PixelPoint> list(2400);
    int32_t count = 0;
    reverse_test::ResetHeap();
    ASSERT_EQ(reverse::TraceRegion(mask.rows(), 400, 200, Pt(100, 50), list.data(), 2400, &count),
              0);
    ASSERT_EQ(count, 557);
    const FrameResult r = Frame(list, 555, 400, 200);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.flag, 1);
}

// The column counts are obtained first (width entries), then the row
// counts (height entries); when either fails the result is 4, the flag 0
// and nothing stays obtained.
TEST(IsFrameShape, AllocationFailure) {
    constexpr int32_t kWidth = 230;
    constexpr int32_t kHeight = 170;
    std::vector<PixelPoint> list{kFarAway};
    const auto frame = RingPoints(10, 10, 110, 70);
    list.insert(list.end(), frame.begin(), frame.end());
    const auto count = static_cast<int32_t>(list.size());
    const int64_t expectedBytes[] = {int64_t{kWidth} * 4, int64_t{kHeight} * 4};
    for (int64_t failAt = 1; failAt <= 2; ++failAt) {
        SCOPED_TRACE("request " + std::to_string(failAt) + " fails");
        int32_t flag = 1;
        reverse_test::ResetHeap(failAt);
        EXPECT_EQ(reverse::IsFrameShape(list.data(), count, kWidth, kHeight, &flag), 4);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(reverse_test::HeapRequests(), failAt);
        EXPECT_EQ(reverse_test::LastRequestBytes(), expectedBytes[failAt - 1]);
        EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
    }
    int32_t flag = 0;
    reverse_test::ResetHeap();
    EXPECT_EQ(reverse::IsFrameShape(list.data(), count, kWidth, kHeight, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(reverse_test::HeapRequests(), 2);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
}

}  // namespace
