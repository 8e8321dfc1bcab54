// SPDX-License-Identifier: BSD-2-Clause
// Block inversion, span by span: blocks at the page's edges, single-pixel
// spans, outlines that are not rectangles, and points outside the box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "correct/correct.h"
#include "support/stage_helpers.h"
#include "support/stage_invert.h"
#include "support/test_bitmap.h"

namespace {

using reverse::PixelPoint;
using reverse::RegionBox;
using reverse_test::BlockPage;
using reverse_test::ExpectedFromSpans;
using reverse_test::Pt;
using reverse_test::RingPoints;
using reverse_test::RunInvert;
using reverse_test::SameBitmap;
using reverse_test::Spans;
using reverse_test::TestBitmap;
using reverse_test::UniformSpans;

bool ByColumns(const RegionBox &b) { return b.x1 - b.x0 > b.y1 - b.y0; }

Spans RingSpans(const RegionBox &b) {
    return ByColumns(b) ? UniformSpans(true, b.x0, b.x1, b.y0, b.y1)
                        : UniformSpans(false, b.y0, b.y1, b.x0, b.x1);
}

// Rectangular blocks touching one or more page edges: the wipes skip the
// line outside the page and a span at the page's edge has no pixel beyond
// it, so nothing outside the page is written and the rest is as usual.
struct EdgeCase {
    const char *name;
    int32_t width, height;
    RegionBox box;
};

class InvertEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(InvertEdgeTest, WholePage) {
    const EdgeCase &c = GetParam();
    TestBitmap page = BlockPage(c.width, c.height, c.box, 31);
    const TestBitmap before = page;
    const int32_t lines = ByColumns(c.box) ? c.width : c.height;
    ASSERT_EQ(RunInvert(page, RingPoints(c.box.x0, c.box.y0, c.box.x1, c.box.y1), c.box, lines), 0);
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, RingSpans(c.box))));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, InvertEdgeTest,
    ::testing::Values(
        // By columns.
        EdgeCase{"ColumnsLeftEdge", 203, 90, {0, 20, 150, 60}},
        EdgeCase{"ColumnsRightEdge", 203, 90, {52, 20, 202, 60}},
        EdgeCase{"ColumnsTopEdge", 203, 90, {20, 0, 180, 40}},
        EdgeCase{"ColumnsBottomEdge", 203, 90, {20, 49, 180, 89}},
        EdgeCase{"ColumnsWholePage", 161, 50, {0, 0, 160, 49}},
        EdgeCase{"ColumnsAwayFromEdges", 203, 90, {30, 20, 170, 60}},
        // By rows.
        EdgeCase{"RowsTopEdge", 90, 203, {20, 0, 60, 150}},
        EdgeCase{"RowsBottomEdge", 90, 203, {20, 52, 60, 202}},
        EdgeCase{"RowsLeftEdge", 90, 203, {0, 20, 40, 180}},
        EdgeCase{"RowsRightEdge", 90, 203, {49, 20, 89, 180}},
        EdgeCase{"RowsWholePage", 50, 161, {0, 0, 49, 160}},
        EdgeCase{"RowsAwayFromEdges", 90, 203, {20, 30, 60, 170}}),
    [](const ::testing::TestParamInfo<EdgeCase> &tpi) { return std::string(tpi.param.name); });

// The edge cases spelt out for one block on the left and top edges, by
// columns: the leading wipe covers columns 0 to 9 and nothing above row 0
// is written, while row 41, below the spans, becomes paper.
TEST(InvertRegion, LeftTopCornerBlockSpeltOut) {
    const RegionBox box{0, 0, 150, 40};
    TestBitmap page = BlockPage(203, 90, box, 32);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, RingPoints(0, 0, 150, 40), box, 203), 0);
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 203; ++x) {
            bool want = before.Get(x, y);
            if (y == 41 && x <= 150) want = false;
            if (y <= 40 && (x <= 9 || (x >= 141 && x <= 151))) want = false;
            if (y <= 40 && x >= 10 && x <= 140) want = !before.Get(x, y);
            ASSERT_EQ(page.Get(x, y), want) << "(" << x << "," << y << ")";
        }
}

// A span of a single pixel: the one-row outline (x, line) for x = 20..170
// gives every column the span of that pixel alone (and the one-column
// outline every row). The pixel is flipped and its neighbours along the
// column become paper, where they lie in the page.
struct LineCase {
    const char *name;
    bool byColumns;
    int32_t line;  // the row (by columns) or column (by rows) of the outline
    int32_t across;  // the page's size across the line
};

class InvertSinglePixelSpanTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(InvertSinglePixelSpanTest, FlippedWithNeighboursPaper) {
    const LineCase &c = GetParam();
    std::vector<PixelPoint> points;
    for (int32_t i = 20; i <= 170; ++i) points.push_back(c.byColumns ? Pt(i, c.line) : Pt(c.line, i));
    const RegionBox box = c.byColumns ? RegionBox{20, c.line, 170, c.line}
                                      : RegionBox{c.line, 20, c.line, 170};
    const int32_t width = c.byColumns ? 200 : c.across;
    const int32_t height = c.byColumns ? c.across : 200;
    TestBitmap page = BlockPage(width, height, box, 33);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, points, box, 200), 0);

    // along: position along the line; off: offset across it.
    TestBitmap expected = before;
    auto put = [&](int32_t along, int32_t across, bool v) {
        if (across < 0 || across >= c.across) return;
        if (c.byColumns)
            expected.Put(along, across, v);
        else
            expected.Put(across, along, v);
    };
    for (int32_t along = 20; along <= 170; ++along) {
        put(along, c.line - 1, false);
        put(along, c.line + 1, false);
    }
    for (int32_t along = 19; along <= 171; ++along) {
        const bool wiped = along <= 29 || along >= 161;
        const bool old = c.byColumns ? before.Get(along, c.line) : before.Get(c.line, along);
        put(along, c.line, wiped ? false : !old);
    }
    EXPECT_TRUE(SameBitmap(page, expected));
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, c.byColumns
                                                               ? UniformSpans(true, 20, 170, c.line, c.line)
                                                               : UniformSpans(false, 20, 170, c.line, c.line))));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InvertSinglePixelSpanTest,
    ::testing::Values(LineCase{"ColumnsMiddle", true, 30, 61},
                      LineCase{"ColumnsFirstRow", true, 0, 61},
                      LineCase{"ColumnsLastRow", true, 60, 61},
                      LineCase{"ColumnsOneRowPage", true, 0, 1},
                      LineCase{"RowsMiddle", false, 30, 61},
                      LineCase{"RowsFirstColumn", false, 0, 61},
                      LineCase{"RowsLastColumn", false, 60, 61}),
    [](const ::testing::TestParamInfo<LineCase> &tpi) { return std::string(tpi.param.name); });

// An outline that is not a rectangle: columns 20 to 200, most of them from
// row 40 to row 100, some with spans of their own. Each column is flipped
// over its own span; in the wipes each column is cleared over the span of
// its neighbour one column inward.
TEST(InvertRegion, NonRectangularOutlineByColumns) {
    Spans s = UniformSpans(true, 20, 200, 40, 100);
    auto set = [&](int32_t x, int32_t top, int32_t bottom) {
        s.start[static_cast<size_t>(x - 20)] = top;
        s.end[static_cast<size_t>(x - 20)] = bottom;
    };
    set(21, 45, 100);    // shorter than column 20, whose wipe takes it
    set(25, 30, 110);    // taller than its neighbours, inside the leading wipe
    set(60, 35, 104);    // taller, outside the wipes
    for (int32_t x = 100; x <= 120; ++x) set(x, 60, 100);  // a notch from the top
    set(195, 50, 90);    // shorter, inside the trailing wipe
    set(199, 44, 96);    // shorter, the last column's inward neighbour
    const RegionBox box{20, 30, 200, 110};
    const std::vector<PixelPoint> points = reverse_test::SpanPoints(s);

    TestBitmap page = BlockPage(240, 150, box, 34);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, points, box, 240), 0);
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, s)));

    // The pixels that tell the rules apart.
    struct Spot {
        int32_t x, y;
        const char *what;  // "flipped", "paper" or "unchanged"
    };
    for (const Spot &p : {
             Spot{20, 42, "flipped"},    // column 20's wipe uses column 21's span 45..100
             Spot{20, 45, "paper"},
             Spot{19, 42, "paper"},      // column 19 takes column 20's span 40..100
             Spot{19, 39, "unchanged"},
             Spot{24, 32, "paper"},      // column 24 takes column 25's span 30..110
             Spot{24, 110, "paper"},
             Spot{24, 111, "unchanged"},
             Spot{25, 32, "flipped"},    // column 25 takes column 26's span 40..100
             Spot{25, 29, "paper"},      // just above column 25's own span
             Spot{25, 111, "paper"},     // just below it
             Spot{60, 33, "unchanged"},
             Spot{60, 34, "paper"},
             Spot{60, 35, "flipped"},
             Spot{60, 104, "flipped"},
             Spot{60, 105, "paper"},
             Spot{60, 106, "unchanged"},
             Spot{110, 50, "unchanged"}, // inside the notch, beyond the span
             Spot{110, 59, "paper"},
             Spot{110, 60, "flipped"},
             Spot{196, 45, "flipped"},   // column 196 takes column 195's span 50..90
             Spot{196, 50, "paper"},
             Spot{195, 45, "paper"},     // column 195 takes column 194's span 40..100
             Spot{200, 42, "flipped"},   // column 200 takes column 199's span 44..96
             Spot{200, 44, "paper"},
             Spot{201, 42, "paper"},     // column 201 takes column 200's span 40..100
             Spot{201, 39, "unchanged"},
             Spot{201, 101, "unchanged"},
         }) {
        const bool old = before.Get(p.x, p.y);
        const std::string what = p.what;
        const bool want = what == "flipped" ? !old : what == "paper" ? false : old;
        EXPECT_EQ(page.Get(p.x, p.y), want) << "(" << p.x << "," << p.y << ") should be " << what;
    }
}

// The same outline turned, by rows.
TEST(InvertRegion, NonRectangularOutlineByRows) {
    Spans s = UniformSpans(false, 20, 200, 40, 100);
    auto set = [&](int32_t y, int32_t left, int32_t right) {
        s.start[static_cast<size_t>(y - 20)] = left;
        s.end[static_cast<size_t>(y - 20)] = right;
    };
    set(21, 45, 100);
    set(25, 30, 110);
    set(60, 35, 104);
    for (int32_t y = 100; y <= 120; ++y) set(y, 60, 100);
    set(195, 50, 90);
    set(199, 44, 96);
    const RegionBox box{30, 20, 110, 200};
    TestBitmap page = BlockPage(150, 240, box, 35);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, reverse_test::SpanPoints(s), box, 240), 0);
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, s)));
}

// Points outside the box are ignored: the 300 x 100 ring by columns (or turned, by rows) with
// one more point after it, which the driver passes when the trace's last
// point lies outside the box made from the others. The result is the
// ring's alone.
struct OutsideCase {
    const char *name;
    bool byColumns;
    PixelPoint extra;
};

class InvertOutsidePointTest : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(InvertOutsidePointTest, Ignored) {
    const OutsideCase &c = GetParam();
    const RegionBox box = c.byColumns ? RegionBox{100, 50, 399, 149} : RegionBox{50, 100, 149, 399};
    const int32_t width = c.byColumns ? 412 : 163;
    const int32_t height = c.byColumns ? 163 : 412;
    std::vector<PixelPoint> points = RingPoints(box.x0, box.y0, box.x1, box.y1);
    points.push_back(c.extra);

    TestBitmap page = BlockPage(width, height, box, 36);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, points, box, c.byColumns ? width : height), 0);
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, RingSpans(box))));
}

INSTANTIATE_TEST_SUITE_P(
    Points, InvertOutsidePointTest,
    ::testing::Values(OutsideCase{"ColumnsBelow", true, {250, 150}},
                      OutsideCase{"ColumnsAbove", true, {250, 49}},
                      OutsideCase{"ColumnsRight", true, {400, 100}},
                      OutsideCase{"ColumnsLeft", true, {99, 100}},
                      OutsideCase{"ColumnsBelowRightCorner", true, {400, 150}},
                      OutsideCase{"ColumnsLastPageColumn", true, {411, 100}},
                      OutsideCase{"ColumnsOffPageLeft", true, {-3, 60}},
                      OutsideCase{"ColumnsOffPageRight", true, {5000, 60}},
                      OutsideCase{"RowsBelow", false, {100, 400}},
                      OutsideCase{"RowsRight", false, {150, 250}},
                      OutsideCase{"RowsLeft", false, {49, 250}},
                      OutsideCase{"RowsAbove", false, {100, 99}},
                      OutsideCase{"RowsOffPageBelow", false, {100, 5000}}),
    [](const ::testing::TestParamInfo<OutsideCase> &tpi) { return std::string(tpi.param.name); });

// Only the first count points are used: a point after them in column 110,
// above that column's span but inside the box, changes nothing.
TEST(InvertRegion, PointsBeyondCountIgnored) {
    Spans s = UniformSpans(true, 20, 200, 40, 100);
    for (int32_t x = 100; x <= 120; ++x) {
        s.start[static_cast<size_t>(x - 20)] = 60;
    }
    const RegionBox box{20, 40, 200, 100};
    std::vector<PixelPoint> points = reverse_test::SpanPoints(s);
    const auto count = static_cast<int32_t>(points.size());
    points.push_back(Pt(110, 45));
    TestBitmap page = BlockPage(240, 150, box, 37);
    const TestBitmap before = page;
    ASSERT_EQ(RunInvert(page, points, count, box, 240), 0);
    EXPECT_TRUE(SameBitmap(page, ExpectedFromSpans(before, s)));
}

}  // namespace
