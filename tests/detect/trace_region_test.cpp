// SPDX-License-Identifier: BSD-2-Clause
// Region trace: breadth-first gathering of the clear pixels 4-connected to
// a seed, each set in the mask when it is found, into a list closed by a
// copy of its first point.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::Pair;
using reverse_test::Pt;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

constexpr reverse::PixelPoint kUntouched{-5, -6};
constexpr int32_t kCountUntouched = -12345;

struct TraceResult {
    int32_t result;
    int32_t count;
    std::vector<reverse::PixelPoint> list;  // the whole array, capacity + spare entries
};

// Traces on an array of capacity entries plus a few spare ones, all
// holding kUntouched at the start, and checks that the queue was released.
TraceResult Trace(TestBitmap &mask, reverse::PixelPoint seed, int32_t capacity,
                  int64_t failAt = 0) {
    TraceResult r;
    r.list.assign(static_cast<size_t>(capacity) + 4, kUntouched);
    r.count = kCountUntouched;
    reverse_test::ResetHeap(failAt);
    r.result = reverse::TraceRegion(mask.rows(), mask.width(), mask.height(), seed,
                                    r.list.data(), capacity, &r.count);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0) << "the visit queue was not released";
    EXPECT_TRUE(mask.GuardsIntact());
    return r;
}

// Every entry from index first on still holds kUntouched.
bool UntouchedFrom(const TraceResult &r, size_t first) {
    for (size_t i = first; i < r.list.size(); ++i)
        if (r.list[i].x != kUntouched.x || r.list[i].y != kUntouched.y) return false;
    return true;
}

// Whole lists on small all-clear masks, with the mask left after the trace.
struct ListCase {
    const char *name;
    int32_t width, height;
    reverse::PixelPoint seed;
    int32_t capacity;
    std::vector<Pair> list;  // the recorded points and the closing copy
    std::vector<std::string> maskAfter;
};

class TraceListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(TraceListTest, ListAndMask) {
    const ListCase &c = GetParam();
    TestBitmap mask(c.width, c.height, false);
    const TraceResult r = Trace(mask, c.seed, c.capacity);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.count, static_cast<int32_t>(c.list.size()));
    EXPECT_EQ(reverse_test::ToPairs(r.list.data(), static_cast<int32_t>(c.list.size())), c.list);
    EXPECT_TRUE(UntouchedFrom(r, c.list.size())) << "written beyond the closing copy";
    EXPECT_TRUE(SameBitmap(mask, TestBitmap::FromArt(c.maskAfter)));
    // One request, for the visit queue of capacity - 1 points.
    EXPECT_EQ(reverse_test::HeapRequests(), 1);
    EXPECT_EQ(reverse_test::LastRequestBytes(),
              int64_t{c.capacity - 1} * static_cast<int64_t>(sizeof(reverse::PixelPoint)));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TraceListTest,
    ::testing::Values(
        ListCase{"ThreeByThree",
                 3, 3, Pt(1, 1), 100,
                 {{1, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 0}, {2, 2}, {0, 2}, {1, 1}},
                 {"###", "###", "###"}},
        // The queue holds two points: (1, 0) is queued, (2, 1), (1, 2) and
        // (0, 1) are set but stored nowhere; examining (1, 0) then sets
        // (2, 0) and (0, 0) without storing them.
        ListCase{"ThreeByThreeCapacity3",
                 3, 3, Pt(1, 1), 3,
                 {{1, 1}, {1, 0}, {1, 1}},
                 {"###", "###", ".#."}},
        // From the top-left corner nothing above or to the left is examined.
        ListCase{"FromTopLeftCorner",
                 3, 2, Pt(0, 0), 100,
                 {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {0, 0}},
                 {"###", "###"}},
        // From the bottom-right corner nothing right or below is examined.
        ListCase{"FromBottomRightCorner",
                 3, 2, Pt(2, 1), 100,
                 {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}, {2, 1}},
                 {"###", "###"}},
        ListCase{"OnePixelImage", 1, 1, Pt(0, 0), 2, {{0, 0}, {0, 0}}, {"#"}}),
    [](const ::testing::TestParamInfo<ListCase> &tpi) { return std::string(tpi.param.name); });

// The outline of the rectangle with corners (100, 50) and (299, 129) on a
// 400 x 200 mask, traced from (100, 50) with the driver's capacity. Two
// fronts advance in turn, one along the top side and then down the right
// side, one down the left side and then along the bottom; at each distance
// from the seed the top front's point comes first. They meet at (299, 129),
// 278 steps from the seed along either way, which is recorded last.
TEST(TraceRegion, RectangleOutlineExample) {
    TestBitmap mask(400, 200, true);
    reverse_test::PutRing(mask, 100, 50, 299, 129, false);
    const int32_t capacity = 4 * (400 + 200);
    const TraceResult r = Trace(mask, Pt(100, 50), capacity);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.count, 557);

    std::vector<Pair> expected = {{100, 50}};
    for (int32_t d = 1; d <= 277; ++d) {
        expected.push_back(d <= 199 ? Pair{100 + d, 50} : Pair{299, 50 + d - 199});
        expected.push_back(d <= 79 ? Pair{100, 50 + d} : Pair{100 + d - 79, 129});
    }
    expected.emplace_back(299, 129);
    expected.emplace_back(100, 50);  // the closing copy
    ASSERT_EQ(expected.size(), 557u);
    const std::vector<Pair> got = reverse_test::ToPairs(r.list.data(), 557);
    EXPECT_EQ(std::vector<Pair>(got.begin(), got.begin() + 5),
              (std::vector<Pair>{{100, 50}, {101, 50}, {100, 51}, {102, 50}, {100, 52}}));
    EXPECT_EQ(got[555], (Pair{299, 129}));
    EXPECT_EQ(got[556], (Pair{100, 50}));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(UntouchedFrom(r, 557));

    // The recorded points are the 556 outline pixels, each once.
    const std::vector<Pair> ring = reverse_test::ToPairs(reverse_test::RingPoints(100, 50, 299, 129));
    EXPECT_EQ(std::set<Pair>(got.begin(), got.begin() + 556), std::set<Pair>(ring.begin(), ring.end()));
    EXPECT_EQ(std::set<Pair>(got.begin(), got.begin() + 556).size(), 556u);
    EXPECT_TRUE(SameBitmap(mask, TestBitmap(400, 200, true)));

    // A second seed on the same outline, now taken, gives an empty trace.
    const TraceResult again = Trace(mask, Pt(299, 50), capacity);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.count, 0);
    EXPECT_TRUE(UntouchedFrom(again, 0));
}

// A seed whose pixel is set: count 0, and the list, the mask and the heap
// are left alone.
TEST(TraceRegion, SetSeedGivesEmptyTrace) {
    TestBitmap mask(20, 20, false);
    mask.Put(5, 6, true);
    mask.RandomizeSpareBits(4);
    const TestBitmap before = mask;
    const TraceResult r = Trace(mask, Pt(5, 6), 50);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(UntouchedFrom(r, 0));
    EXPECT_TRUE(SameBitmap(mask, before));
    EXPECT_EQ(reverse_test::HeapRequests(), 0) << "memory was obtained for an empty trace";
}

// A lone clear pixel gives (seed), (seed); clear pixels that touch the
// region only at a corner are not gathered and stay clear.
TEST(TraceRegion, DiagonalPixelsNotGathered) {
    TestBitmap mask(11, 11, true);
    for (const Pair &p : {Pair{5, 5}, Pair{4, 4}, Pair{6, 4}, Pair{4, 6}, Pair{6, 6}})
        mask.Put(p.first, p.second, false);
    TestBitmap expected = mask;
    expected.Put(5, 5, true);
    const TraceResult r = Trace(mask, Pt(5, 5), 10);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(reverse_test::ToPairs(r.list.data(), 2), (std::vector<Pair>{{5, 5}, {5, 5}}));
    EXPECT_TRUE(UntouchedFrom(r, 2));
    EXPECT_TRUE(SameBitmap(mask, expected));
}

// A clear strip of 10 pixels in row 0, traced from (0, 0) with capacity 4:
// (3, 0) is set when found but the queue is full, so it is not listed and
// pixels 4 to 9 stay clear; a later seed at (4, 0) gathers them.
TEST(TraceRegion, FullQueueStripThenRestTracedLater) {
    TestBitmap mask(12, 3, true);
    mask.Fill(0, 0, 9, 0, false);
    const TraceResult first = Trace(mask, Pt(0, 0), 4);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.count, 4);
    EXPECT_EQ(reverse_test::ToPairs(first.list.data(), 4),
              (std::vector<Pair>{{0, 0}, {1, 0}, {2, 0}, {0, 0}}));
    EXPECT_TRUE(UntouchedFrom(first, 4));
    TestBitmap expected(12, 3, true);
    expected.Fill(4, 0, 9, 0, false);
    EXPECT_TRUE(SameBitmap(mask, expected));

    const TraceResult second = Trace(mask, Pt(4, 0), 100);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.count, 7);
    EXPECT_EQ(reverse_test::ToPairs(second.list.data(), 7),
              (std::vector<Pair>{{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {4, 0}}));
    EXPECT_TRUE(SameBitmap(mask, TestBitmap(12, 3, true)));
}

// A trace cut short by its capacity records capacity - 1 points and puts
// the closing copy in the array's last entry, never beyond it. Every point
// after the seed is a 4-neighbour of an earlier one.
TEST(TraceRegion, FullTraceClosesAtLastEntry) {
    for (int32_t capacity : {2, 3, 10, 50, 399}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        TestBitmap mask(20, 20, false);
        const TraceResult r = Trace(mask, Pt(7, 9), capacity);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.count, capacity);
        const std::vector<Pair> got = reverse_test::ToPairs(r.list.data(), capacity);
        EXPECT_EQ(got.front(), (Pair{7, 9}));
        EXPECT_EQ(got.back(), (Pair{7, 9}));
        EXPECT_TRUE(UntouchedFrom(r, static_cast<size_t>(capacity)));
        std::set<Pair> seen;
        for (int32_t k = 0; k < capacity - 1; ++k) {
            const Pair p = got[static_cast<size_t>(k)];
            EXPECT_TRUE(seen.insert(p).second) << "recorded twice at " << k;
            EXPECT_TRUE(mask.Get(p.first, p.second)) << "recorded but not set";
            if (k == 0) continue;
            bool linked = false;
            for (int32_t j = 0; j < k && !linked; ++j) {
                const Pair q = got[static_cast<size_t>(j)];
                const int32_t dx = p.first - q.first, dy = p.second - q.second;
                linked = (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
            }
            EXPECT_TRUE(linked) << "point " << k << " touches no earlier point";
        }
    }
}

// When the visit queue cannot be obtained the result is 4 and the mask,
// the list and the count are all as they were.
TEST(TraceRegion, QueueAllocationFailure) {
    TestBitmap mask(400, 200, true);
    reverse_test::PutRing(mask, 100, 50, 299, 129, false);
    mask.RandomizeSpareBits(8);
    const TestBitmap before = mask;
    const TraceResult r = Trace(mask, Pt(100, 50), 2400, 1);
    EXPECT_EQ(r.result, 4);
    EXPECT_EQ(r.count, kCountUntouched);
    EXPECT_TRUE(UntouchedFrom(r, 0));
    EXPECT_TRUE(SameBitmap(mask, before));
    EXPECT_EQ(reverse_test::HeapRequests(), 1);
}

}  // namespace
