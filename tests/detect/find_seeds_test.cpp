// SPDX-License-Identifier: BSD-2-Clause
// Seed search: the first pixel of every clear run longer than 50 pixels,
// rows first, then columns, stopping the moment the list is full.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::Pair;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

constexpr reverse::PixelPoint kUntouched{-7, -9};
constexpr int32_t kSpare = 8;  // array entries beyond the capacity

struct SeedResult {
    int32_t count;
    std::vector<Pair> seeds;      // entries 0 to count - 1
    bool restUntouched;           // every other entry still holds kUntouched
};

// Runs the search with the given capacity on an array with kSpare more
// entries than that, and checks that the mask is not changed.
SeedResult Search(TestBitmap &mask, int32_t capacity) {
    const TestBitmap before = mask;
    const size_t size = static_cast<size_t>(capacity < 0 ? 0 : capacity) + kSpare;
    std::vector<reverse::PixelPoint> list(size, kUntouched);
    SeedResult result;
    result.count = reverse::FindSeeds(mask.rows(), mask.width(), mask.height(), list.data(),
                                      capacity);
    EXPECT_TRUE(SameBitmap(mask, before)) << "the search changed the mask";
    const int32_t written = result.count < 0 ? 0 : result.count;
    result.seeds = reverse_test::ToPairs(list.data(), written);
    result.restUntouched = true;
    for (size_t i = static_cast<size_t>(written); i < list.size(); ++i)
        if (list[i].x != kUntouched.x || list[i].y != kUntouched.y) result.restUntouched = false;
    return result;
}

// The outline of a 100 x 80 rectangle with corners (10, 20) and (109, 99).
TEST(FindSeeds, RectangleOutlineExample) {
    TestBitmap mask(130, 120, true);
    reverse_test::PutRing(mask, 10, 20, 109, 99, false);
    const std::vector<Pair> all = {{10, 20}, {10, 99}, {10, 20}, {109, 20}};
    struct Case {
        int32_t capacity;
        size_t expected;
    };
    for (const Case c : {Case{100, 4}, Case{4, 4}, Case{3, 3}, Case{2, 2}, Case{1, 1}}) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        const SeedResult r = Search(mask, c.capacity);
        EXPECT_EQ(r.count, static_cast<int32_t>(c.expected));
        EXPECT_EQ(r.seeds, std::vector<Pair>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.expected)));
        EXPECT_TRUE(r.restUntouched) << "an entry beyond the count was written";
    }
}

// A single straight clear run in an otherwise set mask.
struct RunCase {
    const char *name;
    bool alongRow;
    int32_t line;    // the row (or column) that holds the run
    int32_t start;   // its first pixel along the line
    int32_t length;
    bool seeded;
};

class SeedRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SeedRunTest, LongRunsGiveOneSeedAtTheirStart) {
    const RunCase c = GetParam();
    constexpr int32_t kSize = 130;
    TestBitmap mask(kSize, kSize, true);
    if (c.alongRow)
        mask.Fill(c.start, c.line, c.start + c.length - 1, c.line, false);
    else
        mask.Fill(c.line, c.start, c.line, c.start + c.length - 1, false);
    const SeedResult r = Search(mask, 10);
    std::vector<Pair> expected;
    if (c.seeded)
        expected.push_back(c.alongRow ? Pair{c.start, c.line} : Pair{c.line, c.start});
    EXPECT_EQ(r.count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(r.seeds, expected);
    EXPECT_TRUE(r.restUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SeedRunTest,
    ::testing::Values(RunCase{"Row50", true, 40, 30, 50, false},
                      RunCase{"Row51", true, 40, 30, 51, true},
                      RunCase{"Column50", false, 40, 30, 50, false},
                      RunCase{"Column51", false, 40, 30, 51, true},
                      RunCase{"RowFromLeftEdge", true, 7, 0, 51, true},
                      RunCase{"RowToRightEdge", true, 7, 79, 51, true},
                      RunCase{"RowToRightEdge50", true, 7, 80, 50, false},
                      RunCase{"WholeRow", true, 0, 0, 130, true},
                      RunCase{"LastRow", true, 129, 10, 60, true},
                      RunCase{"ColumnFromTopEdge", false, 7, 0, 51, true},
                      RunCase{"ColumnToBottomEdge", false, 7, 79, 51, true},
                      RunCase{"ColumnFromTopEdge50", false, 7, 0, 50, false},
                      RunCase{"WholeLastColumn", false, 129, 0, 130, true}),
    [](const ::testing::TestParamInfo<RunCase> &tpi) { return std::string(tpi.param.name); });

// Several long runs in one row give one seed each, left to right, and the
// same in one column, top to bottom; short runs between them give none.
TEST(FindSeeds, SeveralRunsInOneLine) {
    TestBitmap mask(300, 300, true);
    // Row 5: runs 0-59 (60), 61-111 (51), 113-140 (28), 150-299 (150).
    mask.Fill(0, 5, 59, 5, false);
    mask.Fill(61, 5, 111, 5, false);
    mask.Fill(113, 5, 140, 5, false);
    mask.Fill(150, 5, 299, 5, false);
    // Column 200: runs 10-60 (51), 62-111 (50), 120-299 (180).
    mask.Fill(200, 10, 200, 60, false);
    mask.Fill(200, 62, 200, 111, false);
    mask.Fill(200, 120, 200, 299, false);
    const SeedResult r = Search(mask, 50);
    const std::vector<Pair> expected = {{0, 5}, {61, 5}, {150, 5}, {200, 10}, {200, 120}};
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.seeds, expected);
    EXPECT_TRUE(r.restUntouched);
}

// An all-clear mask gives one seed per row, (0, y), then one per column,
// (x, 0); (0, 0) is listed twice.
TEST(FindSeeds, AllClearMask) {
    constexpr int32_t kWidth = 60;
    constexpr int32_t kHeight = 55;
    TestBitmap mask(kWidth, kHeight, false);
    std::vector<Pair> rowSeeds, all;
    for (int32_t y = 0; y < kHeight; ++y) rowSeeds.emplace_back(0, y);
    all = rowSeeds;
    for (int32_t x = 0; x < kWidth; ++x) all.emplace_back(x, 0);

    struct Case {
        int32_t capacity;
        size_t expected;
    };
    for (const Case c : {Case{1000, all.size()}, Case{kWidth + kHeight, all.size()},
                         Case{kHeight, static_cast<size_t>(kHeight)},
                         Case{kHeight + 1, static_cast<size_t>(kHeight + 1)},
                         Case{kHeight - 1, static_cast<size_t>(kHeight - 1)}}) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        const SeedResult r = Search(mask, c.capacity);
        EXPECT_EQ(r.count, static_cast<int32_t>(c.expected));
        EXPECT_EQ(r.seeds,
                  std::vector<Pair>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.expected)));
        EXPECT_TRUE(r.restUntouched) << "written beyond the count";
    }
}

// Masks no larger than 50 in a direction have no long run in that direction.
TEST(FindSeeds, SmallMasks) {
    struct Case {
        int32_t width, height;
        int32_t rowSeeds, columnSeeds;
    };
    for (const Case c : {Case{50, 50, 0, 0}, Case{51, 50, 50, 0}, Case{50, 51, 0, 50},
                         Case{51, 51, 51, 51}, Case{1, 200, 0, 1}, Case{200, 1, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestBitmap mask(c.width, c.height, false);
        const SeedResult r = Search(mask, 500);
        EXPECT_EQ(r.count, c.rowSeeds + c.columnSeeds);
        std::vector<Pair> expected;
        for (int32_t y = 0; y < c.rowSeeds; ++y) expected.emplace_back(0, y);
        for (int32_t x = 0; x < c.columnSeeds; ++x) expected.emplace_back(x, 0);
        EXPECT_EQ(r.seeds, expected);
    }
}

// No room, no pixels or an entirely set mask: no seed, nothing written.
TEST(FindSeeds, NothingStored) {
    struct Case {
        const char *name;
        int32_t width, height;
        bool set;
        int32_t capacity;
    };
    for (const Case &c : {Case{"CapacityZero", 80, 80, false, 0},
                          Case{"CapacityNegative", 80, 80, false, -3},
                          Case{"AllSet", 80, 80, true, 10},
                          Case{"WidthZero", 0, 80, false, 10},
                          Case{"HeightZero", 80, 0, false, 10}}) {
        SCOPED_TRACE(c.name);
        TestBitmap mask(c.width, c.height, c.set);
        const SeedResult r = Search(mask, c.capacity);
        EXPECT_EQ(r.count, 0);
        EXPECT_TRUE(r.restUntouched);
        EXPECT_TRUE(mask.GuardsIntact());
    }
}

// The list fills in the middle of a row: the row's later runs, the later
// rows and the column pass store nothing, and exactly capacity entries
// are written.
TEST(FindSeeds, StopsWhenFull) {
    TestBitmap mask(400, 200, true);
    for (int32_t y = 10; y < 20; ++y) {
        mask.Fill(0, y, 99, y, false);
        mask.Fill(101, y, 199, y, false);
        mask.Fill(201, y, 399, y, false);
    }
    mask.Fill(50, 30, 50, 199, false);  // a column run, found only by the column pass
    std::vector<Pair> rowSeeds;
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x : {0, 101, 201}) rowSeeds.emplace_back(x, y);

    for (int32_t capacity : {1, 2, 5, 29, 30}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        const SeedResult r = Search(mask, capacity);
        EXPECT_EQ(r.count, capacity);
        EXPECT_EQ(r.seeds, std::vector<Pair>(rowSeeds.begin(), rowSeeds.begin() + capacity));
        EXPECT_TRUE(r.restUntouched);
    }
    // With one more entry the column pass runs: the columns crossed by the
    // rows hold runs of 10 only, so the last seed is the column run's.
    const SeedResult r = Search(mask, 31);
    EXPECT_EQ(r.count, 31);
    ASSERT_EQ(r.seeds.size(), 31u);
    EXPECT_EQ(r.seeds.back(), (Pair{50, 30}));
}

}  // namespace
