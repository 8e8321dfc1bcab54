// SPDX-License-Identifier: BSD-2-Clause
// The library's seed search, trace, frame test, box and density test
// against their per-pixel reference, on the masks and pages the driver
// would give them and on harder ones: the same counts, the same seed and
// point lists entry for entry (untouched entries included), the same mask
// afterwards, the same verdicts and the same memory requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "differential/differential_support.h"
#include "reference/reference.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

namespace ref = reverse::reference;
using reverse::PixelPoint;
using reverse::RegionBox;

constexpr PixelPoint kUntouched{-7, -9};

RowLayout LayoutFor(uint32_t index) {
    return index % 2 == 0 ? RowLayout::kSeparateUnaligned : RowLayout::kShuffledInOneBuffer;
}

// A mask as the driver hands it to the seed search: the page complemented,
// closed and reduced to its outlines by the reference stages.
ScatteredPage OutlineMaskOf(const TestBitmap &page, RowLayout layout, uint32_t seed) {
    ScatteredPage mask(ComplementOf(page), layout, seed);
    ref::CloseShortRuns(mask.rows(), page.width(), page.height());
    ResetHeap();
    if (ref::ExtractEdges(mask.rows(), page.width(), page.height()) != 0) ADD_FAILURE();
    return mask;
}

// Masks for the seed search and the trace at one size: outlines of a
// document page and of rectangles, a mask that is mostly clear (long runs
// everywhere, so the list fills early) and one of random pixels.
std::vector<ScatteredPage> DetectMasks(int32_t width, int32_t height, uint32_t seed) {
    std::vector<ScatteredPage> masks;
    masks.push_back(OutlineMaskOf(DocumentPage(width, height, seed), LayoutFor(seed), seed));
    masks.push_back(OutlineMaskOf(RectanglePage(width, height, seed + 1), LayoutFor(seed + 1), seed));
    masks.emplace_back(NoisePage(width, height, 2, seed + 2), LayoutFor(seed + 2), seed);
    masks.emplace_back(NoisePage(width, height, 45, seed + 3), LayoutFor(seed + 3), seed);
    masks.push_back(OutlineMaskOf(ScanPage(width, height, seed + 4), LayoutFor(seed + 4), seed));
    return masks;
}

// The number of clear runs longer than 50 along the rows: the seeds that
// the row pass finds, counted here independently of either search.
int32_t RowPassSeeds(const ScatteredPage &mask) {
    int32_t seeds = 0;
    for (int32_t y = 0; y < mask.height(); ++y) {
        int32_t run = 0;
        for (int32_t x = 0; x <= mask.width(); ++x) {
            if (x < mask.width() && !mask.Get(x, y)) {
                ++run;
                continue;
            }
            if (run > 50) ++seeds;
            run = 0;
        }
    }
    return seeds;
}

// Runs both searches with the given capacity and compares the count, the
// whole list (entries beyond the count must stay untouched) and the mask;
// the library's search both with and without its AVX2 sift.
::testing::AssertionResult SameSeeds(const ScatteredPage &mask, int32_t capacity,
                                     int32_t room) {
    ScatteredPage expectedMask = mask;
    std::vector<PixelPoint> expected(static_cast<size_t>(room), kUntouched);
    const int32_t expectedCount = ref::FindSeeds(expectedMask.rows(), mask.width(),
                                                 mask.height(), expected.data(), capacity);
    for (const bool avx2 : {true, false}) {
        ScatteredPage actualMask = mask;
        std::vector<PixelPoint> actual(static_cast<size_t>(room), kUntouched);
        const int32_t actualCount = reverse::FindSeedsUsing(
            actualMask.rows(), mask.width(), mask.height(), actual.data(), capacity, avx2);
        const char *path = avx2 ? "with AVX2: " : "without AVX2: ";
        if (actualCount != expectedCount)
            return ::testing::AssertionFailure()
                   << path << "count " << actualCount << ", reference " << expectedCount;
        if (ToPairs(actual) != ToPairs(expected)) {
            size_t i = 0;
            while (actual[i].x == expected[i].x && actual[i].y == expected[i].y) ++i;
            return ::testing::AssertionFailure()
                   << path << "entry " << i << " is (" << actual[i].x << "," << actual[i].y
                   << "), reference (" << expected[i].x << "," << expected[i].y << ")";
        }
        if (!SamePage(actualMask, mask))
            return ::testing::AssertionFailure() << path << "mask changed";
    }
    return ::testing::AssertionSuccess();
}

TEST(FindSeedsDifferential, SameListsForEveryCapacityThatMatters) {
    // Every width up to 200, then rows that the search reads 32 bytes at
    // a time, ending in each way: with a whole 32 bytes, with 16 more, and
    // with a short last part of 1 to 15 bytes.
    std::vector<PageSize> sizes = SweepSizes();
    for (const PageSize wide : std::vector<PageSize>{
             {256, 97}, {264, 120}, {383, 61}, {384, 75}, {520, 130}, {777, 88}, {1040, 66}})
        sizes.push_back(wide);
    uint32_t index = 0;
    for (const PageSize size : sizes) {
        ++index;
        for (const ScatteredPage &mask : DetectMasks(size.width, size.height, 13 * index)) {
            const auto label = Label("mask", size.width, size.height, 13 * index, mask.layout());
            // Room for every seed the page can hold, and a few more.
            const int32_t room = size.height * ((size.width + 1) / 52) +
                                 size.width * ((size.height + 1) / 52) + 4;
            std::vector<PixelPoint> all(static_cast<size_t>(room));
            ScatteredPage scratch = mask;
            const int32_t total =
                ref::FindSeeds(scratch.rows(), size.width, size.height, all.data(), room);
            const int32_t rowSeeds = RowPassSeeds(mask);

            // Every capacity when the list is short; otherwise the ones
            // where the list fills in the row pass (just before, at and
            // after its last row seed), in the column pass, or never.
            std::vector<int32_t> capacities;
            if (total <= 40) {
                for (int32_t c = -1; c <= total + 1; ++c) capacities.push_back(c);
            } else {
                capacities = {-1, 0, 1, 2, rowSeeds - 1, rowSeeds, rowSeeds + 1,
                              (rowSeeds + total) / 2, total - 1, total, total + 1, room - 4};
            }
            for (const int32_t capacity : capacities) {
                if (capacity > room) continue;
                ASSERT_TRUE(SameSeeds(mask, capacity, room))
                    << label << ", capacity " << capacity << " of " << total << " ("
                    << rowSeeds << " from rows)";
            }
        }
    }
}

// Pages whose every row and column is one long run: the row pass alone
// fills a list of capacity height, and the column pass runs to the end.
TEST(FindSeedsDifferential, EntirelyClearMasksFillInEitherPass) {
    for (const int32_t width : {51, 52, 63, 64, 65, 103, 104, 105, 128, 200}) {
        for (const int32_t height : {51, 64, 77, 120}) {
            TestBitmap clear(width, height, false);
            clear.RandomizeSpareBits(static_cast<uint32_t>(width * height));
            const ScatteredPage mask(clear, RowLayout::kShuffledInOneBuffer,
                                     static_cast<uint32_t>(width));
            const int32_t room = width + height + 2;
            for (const int32_t capacity :
                 {height - 1, height, height + 1, height + width - 1, height + width, room})
                ASSERT_TRUE(SameSeeds(mask, capacity, room))
                    << width << "x" << height << ", capacity " << capacity;
        }
    }
}

// Masks set but for vertical and horizontal clear bars whose lengths lie
// around 51 and whose ends fall anywhere against the 8-row bands, some
// reaching row 0 or the last row. Crowded masks add columns clear but for
// a set row every 52 rows: every one of the first 200 (a word holds many
// runs at once) or every ninth one (a chunk holds more runs than it keeps).
// Borderline crowds fill the first 200 columns the same way with runs of
// exactly 50 and 51 pixels in turn; on a mask 2000 rows tall a word's 64
// columns then hold more long runs than a sweep keeps, so its columns are
// scanned one by one, and that scan meets both lengths. Sparse crowds over
// a dense foot add a clear stretch of 61 rows across the whole mask near
// its bottom, where every word opens more runs at once than it keeps, so
// that words whose runs were kept at first are swept after all.
enum class Crowd { kNone, kDense, kSparse, kBorderline, kSparseOverDenseFoot };

TestBitmap BarsMask(int32_t width, int32_t height, int32_t bars, Crowd crowd, uint32_t seed) {
    std::mt19937 random(seed);
    TestBitmap mask(width, height, true);
    mask.RandomizeSpareBits(seed);
    const auto below = [&](int32_t limit) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(limit));
    };
    for (int32_t i = 0; i < bars; ++i) {
        const int32_t length = 44 + below(16);
        if (i % 4 == 3) {
            const int32_t y = below(height);
            const int32_t x = below(width);
            mask.Fill(x, y, x + length - 1, y, false);
            continue;
        }
        const int32_t x = below(width);
        const int32_t y = i % 5 == 0 ? 0 : i % 5 == 1 ? height - length : below(height);
        mask.Fill(x, y, x, y + length - 1, false);
        // A second bar just below, 1 to 8 rows on: two runs, or one long one.
        if (i % 3 == 0) mask.Fill(x, y + length + 1 + below(8), x, y + 2 * length, false);
    }
    if (crowd == Crowd::kNone) return mask;
    const bool sparse = crowd == Crowd::kSparse || crowd == Crowd::kSparseOverDenseFoot;
    const int32_t columns = sparse ? width : width < 200 ? width : 200;
    if (crowd == Crowd::kBorderline) {
        for (int32_t x = 0; x < columns; ++x) {
            mask.Fill(x, 0, x, height - 1, false);
            int32_t run = 50 + x % 2;
            for (int32_t y = run; y < height; run = 101 - run, y += run + 1) mask.Put(x, y, true);
        }
        return mask;
    }
    const int32_t step = sparse ? 9 : 1;
    for (int32_t x = 0; x < columns; x += step) {
        mask.Fill(x, 0, x, height - 1, false);
        for (int32_t y = 51 + below(3); y < height; y += 52) mask.Put(x, y, true);
    }
    if (crowd == Crowd::kSparseOverDenseFoot)
        mask.Fill(0, height - 101, width - 1, height - 41, false);
    return mask;
}

// A single row run on a mask that is otherwise set, at every place near
// the boundaries of the 16-byte pieces that the search tests rows in, and
// ending at the row's end in a short last piece: the search must find the
// row for each, whichever pieces its clear bytes fall in.
TEST(FindSeedsDifferential, LoneRowRunsAcrossPieceBoundaries) {
    uint32_t seed = 90;
    for (const int32_t width : {300, 520}) {
        std::vector<int32_t> starts;
        for (const int32_t boundary : {128, 256})
            for (int32_t start = boundary - 64; start <= boundary + 8; ++start)
                starts.push_back(start);
        for (int32_t start = width - 60; start <= width - 51; ++start) starts.push_back(start);
        for (const int32_t start : starts)
            for (const int32_t length : {51, 52, 58}) {
                if (start + length > width) continue;
                TestBitmap content(width, 60, true);
                content.Fill(start, 23, start + length - 1, 23, false);
                ++seed;
                const ScatteredPage mask(content, LayoutFor(seed), seed);
                ASSERT_TRUE(SameSeeds(mask, 4, 4))
                    << "width " << width << ", run of " << length << " from " << start;
            }
    }
}

// The column pass on tall masks (a long run found from the bands where it
// begins and ends), on masks with more runs than the search keeps at once
// (the runs of the first words stored, the rest found by further passes,
// some of them in words that are swept, one of them a word that holds more
// runs than a pass keeps; or, with the list too short for them all, only
// the first of them kept: capacities around the runs kept), and on
// masks wider than 8192 pixels, sifted in two chunks, whose last chunk
// alone holds some long row runs.
TEST(FindSeedsDifferential, BandEdgesCrowdedAndWideMasks) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t bars;
        Crowd crowd;
    };
    const Case cases[] = {
        {61, 300, 40, Crowd::kNone},          {130, 517, 200, Crowd::kNone},
        {257, 999, 600, Crowd::kNone},        {1000, 203, 900, Crowd::kNone},
        {70, 1200, 10, Crowd::kDense},        {300, 700, 300, Crowd::kDense},
        {600, 1200, 50, Crowd::kSparse},      {8192 + 64, 130, 300, Crowd::kNone},
        {8300, 97, 200, Crowd::kNone},        {8257, 160, 100, Crowd::kDense},
        {70, 2000, 10, Crowd::kBorderline},   {600, 3000, 0, Crowd::kSparse},
        {600, 3000, 0, Crowd::kSparseOverDenseFoot}, {70, 8000, 0, Crowd::kSparse},
    };
    // Long runs the search keeps in a pass before it keeps only those of
    // its first words or, when the list will fill anyway, only the first
    // of them.
    constexpr int32_t kRunsKept = 1024;
    uint32_t seed = 5;
    for (const Case c : cases) {
        ++seed;
        TestBitmap content = BarsMask(c.width, c.height, c.bars, c.crowd, seed);
        if (c.width > 8192) {
            // Long runs past the first chunk's pixels alone, along a row
            // and down a column, and one along a row across its end.
            const int32_t y = c.height / 2;
            content.Fill(0, y, c.width - 1, y, true);
            content.Fill(8192 + 3, y, c.width - 1, y, false);
            content.Fill(8192 - 20, c.height / 3, 8192 + 40, c.height / 3, false);
            content.Fill(c.width - 2, 3, c.width - 2, 70, false);
        }
        const ScatteredPage mask(content, LayoutFor(seed), seed);
        const int32_t room = c.height * ((c.width + 1) / 52) + c.width * ((c.height + 1) / 52) + 4;
        std::vector<PixelPoint> all(static_cast<size_t>(room));
        ScatteredPage scratch = mask;
        const int32_t total = ref::FindSeeds(scratch.rows(), c.width, c.height, all.data(), room);
        const int32_t rowSeeds = RowPassSeeds(mask);
        ASSERT_GT(total - rowSeeds, 0) << c.width << "x" << c.height << " has no column seeds";
        for (const int32_t capacity :
             {rowSeeds, rowSeeds + 1, (rowSeeds + total) / 2, kRunsKept, kRunsKept + 1,
              rowSeeds + kRunsKept, rowSeeds + kRunsKept + 1, total - 1, total, room})
            ASSERT_TRUE(SameSeeds(mask, capacity, room))
                << c.width << "x" << c.height << " bars " << c.bars << " crowd "
                << static_cast<int>(c.crowd)
                << ", capacity " << capacity << " of " << total << " (" << rowSeeds
                << " from rows)";
    }
}

// ---------------------------------------------------------------------
// The trace, run seed after seed on one mask the way the driver runs it,
// with the driver's capacity and with lists far shorter than the outlines.

struct TraceStep {
    int32_t result;
    int32_t count;
    HeapUse heap;
};

TraceStep RunTrace(bool reference, ScatteredPage &mask, PixelPoint seed,
                   std::vector<PixelPoint> &list, int32_t capacity, int64_t failAt = 0) {
    TraceStep step{};
    step.count = -1;
    ResetHeap(failAt);
    step.result = reference
                      ? ref::TraceRegion(mask.rows(), mask.width(), mask.height(), seed,
                                         list.data(), capacity, &step.count)
                      : reverse::TraceRegion(mask.rows(), mask.width(), mask.height(), seed,
                                             list.data(), capacity, &step.count);
    step.heap = CurrentHeapUse();
    return step;
}

bool SameList(const std::vector<PixelPoint> &a, const std::vector<PixelPoint> &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const PixelPoint &p, const PixelPoint &q) {
               return p.x == q.x && p.y == q.y;
           });
}

// The seeds to trace from: the search's list, then pixels at random
// (set ones among them, which give empty traces).
std::vector<PixelPoint> TraceSeeds(ScatteredPage mask, std::mt19937 &random) {
    const int32_t width = mask.width();
    const int32_t height = mask.height();
    std::vector<PixelPoint> seeds(static_cast<size_t>(64));
    const int32_t found = ref::FindSeeds(mask.rows(), width, height, seeds.data(), 64);
    seeds.resize(static_cast<size_t>(found));
    for (int i = 0; i < 24; ++i)
        seeds.push_back(PixelPoint{static_cast<int32_t>(random() % static_cast<uint32_t>(width)),
                                   static_cast<int32_t>(random() % static_cast<uint32_t>(height))});
    return seeds;
}

TEST(TraceRegionDifferential, SameListsAndMasksSeedAfterSeed) {
    std::mt19937 random(20);
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        if (size.width == 0 || size.height == 0) continue;
        for (const ScatteredPage &start : DetectMasks(size.width, size.height, 17 * index)) {
            const int32_t driverCapacity = 4 * (size.width + size.height);
            for (const int32_t capacity :
                 {driverCapacity, 2, 3, 5 + static_cast<int32_t>(random() % 60)}) {
                ScatteredPage expectedMask = start;
                ScatteredPage actualMask = start;
                // One list for every seed, as in the driver, so stale
                // entries of earlier traces must match too.
                std::vector<PixelPoint> expected(static_cast<size_t>(capacity), kUntouched);
                std::vector<PixelPoint> actual = expected;
                for (const PixelPoint seed : TraceSeeds(start, random)) {
                    const TraceStep want = RunTrace(true, expectedMask, seed, expected, capacity);
                    const TraceStep got = RunTrace(false, actualMask, seed, actual, capacity);
                    const auto label = Label("mask", size.width, size.height, 17 * index,
                                             start.layout());
                    ASSERT_EQ(got.result, want.result) << label;
                    ASSERT_EQ(got.count, want.count)
                        << label << ", seed (" << seed.x << "," << seed.y << "), capacity "
                        << capacity;
                    ASSERT_EQ(got.heap, want.heap) << label;
                    if (!SameList(actual, expected)) {
                        ASSERT_EQ(ToPairs(actual), ToPairs(expected))
                            << label << ", seed (" << seed.x << "," << seed.y << ")";
                    }
                    if (!actualMask.SameBytes(expectedMask)) {
                        ASSERT_TRUE(SamePage(actualMask, expectedMask))
                            << label << ", seed (" << seed.x << "," << seed.y << ")";
                    }
                }
                ASSERT_TRUE(SamePage(actualMask, expectedMask));
            }
        }
    }
}

TEST(TraceRegionDifferential, SameOutcomeWhenTheQueueCannotBeObtained) {
    for (const PageSize size : SweepSizes()) {
        if (size.width % 20 != 7 || size.height == 0) continue;
        const ScatteredPage start =
            OutlineMaskOf(DocumentPage(size.width, size.height, 3), RowLayout::kSeparateUnaligned, 3);
        std::mt19937 random(static_cast<uint32_t>(size.width));
        for (const PixelPoint seed : TraceSeeds(start, random)) {
            ScatteredPage expectedMask = start;
            ScatteredPage actualMask = start;
            const int32_t capacity = 4 * (size.width + size.height);
            std::vector<PixelPoint> expected(static_cast<size_t>(capacity), kUntouched);
            std::vector<PixelPoint> actual = expected;
            const TraceStep want = RunTrace(true, expectedMask, seed, expected, capacity, 1);
            const TraceStep got = RunTrace(false, actualMask, seed, actual, capacity, 1);
            ASSERT_EQ(got.result, want.result) << size.width << "x" << size.height;
            ASSERT_EQ(got.count, want.count);
            ASSERT_EQ(got.heap, want.heap);
            ASSERT_EQ(ToPairs(actual), ToPairs(expected));
            ASSERT_TRUE(SamePage(actualMask, expectedMask));
        }
    }
}

// ---------------------------------------------------------------------
// Frame test and box, on the point lists of real traces and on rectangle
// rims with extra points, with every count around the driver's.

struct PointCase {
    std::vector<PixelPoint> points;
    int32_t width;
    int32_t height;
};

std::vector<PointCase> PointCases() {
    std::vector<PointCase> cases;
    std::mt19937 random(31);
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        if (size.width == 0 || size.height == 0 || index % 3 != 0) continue;
        ScatteredPage mask = OutlineMaskOf(DocumentPage(size.width, size.height, index),
                                           RowLayout::kShuffledInOneBuffer, index);
        const int32_t capacity = 4 * (size.width + size.height);
        std::vector<PixelPoint> list(static_cast<size_t>(capacity));
        for (const PixelPoint seed : TraceSeeds(mask, random)) {
            int32_t count = 0;
            ResetHeap();
            if (ref::TraceRegion(mask.rows(), size.width, size.height, seed, list.data(), capacity,
                                 &count) != 0 ||
                count == 0)
                continue;
            cases.push_back({std::vector<PixelPoint>(list.begin(), list.begin() + count - 1),
                             size.width, size.height});
        }
    }
    // Rims of rectangles at every place on a 200 x 120 page, with a column
    // of extra points that may or may not make a thick column, and points
    // in no particular order.
    for (int i = 0; i < 300; ++i) {
        const auto x0 = static_cast<int32_t>(random() % 120);
        const auto y0 = static_cast<int32_t>(random() % 60);
        const int32_t x1 = std::min<int32_t>(199, x0 + 40 + static_cast<int32_t>(random() % 120));
        const int32_t y1 = std::min<int32_t>(119, y0 + 40 + static_cast<int32_t>(random() % 60));
        std::vector<PixelPoint> points = RingPoints(x0, y0, x1, y1);
        const int32_t column = x0 + static_cast<int32_t>(random() % static_cast<uint32_t>(x1 - x0 + 1));
        const auto extra = static_cast<int32_t>(random() % 30);
        for (int32_t k = 0; k < extra && y0 + 1 + k < y1; ++k) points.push_back({column, y0 + 1 + k});
        if (i % 2 == 1) std::shuffle(points.begin() + 1, points.end(), random);
        cases.push_back({points, 200, 120});
    }
    // Outlines with a left or right side that wanders, so that no column
    // on that side, or only one far from the end, is thick; some flush
    // with the page's first or last column.
    for (int i = 0; i < 200; ++i) {
        const auto y0 = static_cast<int32_t>(random() % 40);
        const int32_t y1 = y0 + 50 + static_cast<int32_t>(random() % 30);
        const int32_t left = i % 4 == 0 ? 0 : 1 + static_cast<int32_t>(random() % 40);
        const int32_t right = i % 4 == 1 ? 199 : 120 + static_cast<int32_t>(random() % 70);
        const bool raggedLeft = i % 2 == 0;
        const auto wander = static_cast<uint32_t>(1 + random() % 30);
        std::vector<PixelPoint> points;
        for (int32_t y = y0; y <= y1; ++y) {
            const auto step = static_cast<int32_t>(random() % wander);
            points.push_back({raggedLeft ? left + step : left, y});
            points.push_back({raggedLeft ? right : right - step, y});
        }
        // Top and bottom sides, so that the columns between are crossed
        // twice.
        for (int32_t x = left + 1; x < right; ++x) {
            points.push_back({x, y0});
            points.push_back({x, y1});
        }
        cases.push_back({points, 200, 120});
    }
    return cases;
}

TEST(FrameAndBoxDifferential, SameVerdictsAndBoxesForEveryCount) {
    for (const PointCase &c : PointCases()) {
        const auto n = static_cast<int32_t>(c.points.size());
        for (const int32_t count : {-1, 0, 1, 2, n / 2, n - 2, n - 1, n}) {
            if (count > n) continue;
            int32_t expectedFrame = -1;
            int32_t actualFrame = -1;
            ResetHeap();
            const int32_t expectedResult =
                ref::IsFrameShape(c.points.data(), count, c.width, c.height, &expectedFrame);
            const HeapUse expectedUse = CurrentHeapUse();
            ResetHeap();
            const int32_t actualResult =
                reverse::IsFrameShape(c.points.data(), count, c.width, c.height, &actualFrame);
            ASSERT_EQ(actualResult, expectedResult);
            ASSERT_EQ(actualFrame, expectedFrame)
                << n << " points from (" << c.points[0].x << "," << c.points[0].y << "), count "
                << count;
            ASSERT_EQ(CurrentHeapUse(), expectedUse);

            RegionBox expectedBox{-1, -1, -1, -1};
            RegionBox actualBox{-1, -1, -1, -1};
            ref::ComputeRegionBox(c.points.data(), count, c.width, c.height, &expectedBox);
            reverse::ComputeRegionBox(c.points.data(), count, c.width, c.height, &actualBox);
            ASSERT_EQ((std::vector<int32_t>{actualBox.x0, actualBox.y0, actualBox.x1, actualBox.y1}),
                      (std::vector<int32_t>{expectedBox.x0, expectedBox.y0, expectedBox.x1,
                                            expectedBox.y1}))
                << "count " << count;
        }
        for (const int64_t failAt : {1, 2}) {
            int32_t expectedFrame = -1;
            int32_t actualFrame = -1;
            const auto count = static_cast<int32_t>(c.points.size()) - 1;
            ResetHeap(failAt);
            const int32_t expectedResult =
                ref::IsFrameShape(c.points.data(), count, c.width, c.height, &expectedFrame);
            const HeapUse expectedUse = CurrentHeapUse();
            ResetHeap(failAt);
            const int32_t actualResult =
                reverse::IsFrameShape(c.points.data(), count, c.width, c.height, &actualFrame);
            ASSERT_EQ(actualResult, expectedResult) << "request " << failAt << " failing";
            ASSERT_EQ(actualFrame, expectedFrame);
            ASSERT_EQ(CurrentHeapUse(), expectedUse);
        }
    }
}

// ---------------------------------------------------------------------
// Density: random boxes on pages of every paper share, and boxes whose
// paper count sits exactly on either bound or one past it, with paper in
// the uncounted last column and all around the box.

bool Density(bool reference, ScatteredPage &page, const RegionBox &box) {
    return reference ? ref::HasReverseDensity(page.rows(), page.width(), page.height(), box)
                     : reverse::HasReverseDensity(page.rows(), page.width(), page.height(), box);
}

RegionBox RandomBox(std::mt19937 &random, int32_t width, int32_t height) {
    const auto a = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const auto b = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const auto c = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    const auto d = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    return RegionBox{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

// The paper count under the density test, pixel for pixel: every range
// of columns from a few starts across two words, on rows that end at
// every offset, so that whole words, the bytes after them and the end
// bytes' outside pixels all take part.
TEST(HasReverseDensityDifferential, ClearPixelCountOfEveryColumnRange) {
    uint32_t index = 0;
    // Past 256 columns, ranges hold 32 whole bytes, which AVX2 counts at
    // once.
    for (const int32_t width : {1, 7, 8, 9, 63, 64, 65, 71, 72, 129, 200, 300, 600}) {
        ++index;
        const int32_t height = 3;
        ScatteredPage page(NoisePage(width, height, 50, index), LayoutFor(index), index);
        for (int32_t first = 0; first < width && first < 24; ++first) {
            int64_t expected = 0;
            for (int32_t last = first; last < width; ++last) {
                for (int32_t y = 0; y < height; ++y) expected += page.Get(last, y) ? 0 : 1;
                for (const bool avx2 : {true, false})
                    ASSERT_EQ(reverse::CountClearPixelsUsing(page.rows(), 0, height - 1, first,
                                                             last, avx2),
                              expected)
                        << "width " << width << ", columns " << first << " to " << last
                        << (avx2 ? "" : " without AVX2");
            }
        }
    }
}

// Rows long enough that AVX2 adds up many vectors' counts by byte before
// it sums them: around 31 vectors (the most a byte can hold of all-paper
// bytes) and past twice that, on pages of all paper and of noise.
TEST(HasReverseDensityDifferential, ClearPixelCountOfLongRows) {
    uint32_t index = 0;
    for (const int32_t width : {7424, 7680, 7936, 8192, 8200, 15880, 16400, 24000}) {
        for (const uint32_t percentInk : {0u, 50u}) {
            ++index;
            const int32_t height = 2;
            ScatteredPage page(NoisePage(width, height, percentInk, index), LayoutFor(index),
                               index);
            for (const auto &[first, last] : {std::pair{0, width - 1}, std::pair{5, width - 1},
                                              std::pair{0, width - 3}, std::pair{13, width - 20},
                                              std::pair{256, width - 257}}) {
                int64_t expected = 0;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = first; x <= last; ++x) expected += page.Get(x, y) ? 0 : 1;
                for (const bool avx2 : {true, false})
                    ASSERT_EQ(reverse::CountClearPixelsUsing(page.rows(), 0, height - 1, first,
                                                             last, avx2),
                              expected)
                        << "width " << width << ", " << percentInk << " % ink, columns " << first
                        << " to " << last << (avx2 ? "" : " without AVX2");
            }
        }
    }
}

TEST(HasReverseDensityDifferential, SameVerdictOnRandomBoxes) {
    std::mt19937 random(41);
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        if (size.width == 0 || size.height == 0) continue;
        const auto percentInk = static_cast<uint32_t>(50 + random() % 51);
        ScatteredPage page(NoisePage(size.width, size.height, percentInk, index), LayoutFor(index),
                           index);
        const ScatteredPage original = page;
        for (int i = 0; i < 12; ++i) {
            RegionBox box = RandomBox(random, size.width, size.height);
            if (i == 0) box = RegionBox{0, 0, size.width - 1, size.height - 1};
            ASSERT_EQ(Density(false, page, box), Density(true, page, box))
                << size.width << "x" << size.height << " box " << box.x0 << "," << box.y0 << ","
                << box.x1 << "," << box.y1;
        }
        ASSERT_TRUE(SamePage(page, original));
    }
}

TEST(HasReverseDensityDifferential, SameVerdictOnEitherSideOfEachBound) {
    std::mt19937 random(43);
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        if (size.width < 2 || size.height < 2) continue;
        for (int i = 0; i < 4; ++i) {
            const RegionBox box = RandomBox(random, size.width, size.height);
            const int64_t area = int64_t{box.x1 - box.x0} * (box.y1 - box.y0);
            const int64_t counted = int64_t{box.x1 - box.x0} * (box.y1 - box.y0 + 1);
            for (const int64_t target :
                 {4 * area / 100 - 1, 4 * area / 100, 40 * area / 100, 40 * area / 100 + 1}) {
                if (target < 0 || target > counted) continue;
                // All ink but for target paper pixels among the counted
                // ones and paper everywhere the count must not look.
                TestBitmap content(size.width, size.height, false);
                content.Fill(box.x0, box.y0, box.x1 - 1, box.y1, true);
                std::vector<int64_t> cells(static_cast<size_t>(counted));
                for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int64_t>(k);
                std::shuffle(cells.begin(), cells.end(), random);
                const int32_t columns = box.x1 - box.x0;
                for (int64_t k = 0; k < target; ++k)
                    content.Put(box.x0 + static_cast<int32_t>(cells[static_cast<size_t>(k)] % columns),
                                box.y0 + static_cast<int32_t>(cells[static_cast<size_t>(k)] / columns),
                                false);
                content.RandomizeSpareBits(index);
                ScatteredPage page(content, LayoutFor(index + static_cast<uint32_t>(i)), index);
                ASSERT_EQ(Density(false, page, box), Density(true, page, box))
                    << size.width << "x" << size.height << " box " << box.x0 << "," << box.y0
                    << "," << box.x1 << "," << box.y1 << ", paper " << target << " of area "
                    << area;
            }
        }
    }
}

}  // namespace
}  // namespace reverse_test
