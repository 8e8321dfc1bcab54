// SPDX-License-Identifier: BSD-2-Clause
// The library's row copies, short-run closing and edge extraction against
// their per-pixel reference: the same bytes in every row, spare bits
// included, on every width from 0 to 200 and every height from 0 to 120,
// with rows shuffled in one buffer or apart at odd addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "differential/differential_support.h"
#include "mask/mask.h"
#include "reference/reference.h"
#include "support/counting_heap.h"
#include "support/test_bitmap.h"

namespace reverse_test {
namespace {

namespace ref = reverse::reference;

// The inputs every mask stage is given at one size: masks of random
// pixels (mostly clear, even, mostly set), of overlapping rectangles, and
// of a document page.
std::vector<TestBitmap> MaskInputs(int32_t width, int32_t height, uint32_t seed) {
    return {NoisePage(width, height, 20, seed), NoisePage(width, height, 50, seed + 1),
            NoisePage(width, height, 90, seed + 2), RectanglePage(width, height, seed + 3),
            RectanglePage(width, height, seed + 4), ComplementOf(DocumentPage(width, height, seed + 5)),
            ComplementOf(ScanPage(width, height, seed + 6))};
}

// The closing as it runs here, and as it runs on a processor without
// AVX2: both must give the reference's mask.
struct Closing {
    const char *name;
    int32_t widestVector;
};
const Closing kClosings[] = {{"closing", 64},
                             {"closing without AVX-512", 32},
                             {"closing without AVX2", 16}};

// Whether every form of the closing leaves a copy of original with the
// bytes that the reference leaves.
::testing::AssertionResult EveryClosingMatches(const ScatteredPage &original, int32_t width,
                                               int32_t height) {
    ScatteredPage expected = original;
    ref::CloseShortRuns(expected.rows(), width, height);
    for (const Closing &closing : kClosings) {
        ScatteredPage actual = original;
        reverse::CloseShortRunsUsing(actual.rows(), width, height, closing.widestVector);
        if (!SamePage(actual, expected)) return ::testing::AssertionFailure() << closing.name;
    }
    return ::testing::AssertionSuccess();
}

RowLayout LayoutFor(uint32_t index) {
    return index % 2 == 0 ? RowLayout::kShuffledInOneBuffer : RowLayout::kSeparateUnaligned;
}

// Every closing on every input of MaskInputs at each width and height;
// seedStep spreads the inputs' seeds.
void CheckClosingOnSizes(std::initializer_list<int32_t> widths,
                         std::initializer_list<int32_t> heights, uint32_t seedStep) {
    uint32_t index = 0;
    for (const int32_t width : widths) {
        for (const int32_t height : heights) {
            uint32_t kind = 0;
            for (const TestBitmap &input : MaskInputs(width, height, seedStep * index)) {
                const ScatteredPage original(input, LayoutFor(index + kind), index);
                ASSERT_TRUE(EveryClosingMatches(original, width, height))
                    << Label("input", width, height, seedStep * index, original.layout())
                    << " kind " << kind;
                ++kind;
            }
            ++index;
        }
    }
}

TEST(RowCopyDifferential, ComplementCopyAndCopyGiveTheReferenceBytes) {
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        ++index;
        const ScatteredPage source(NoisePage(size.width, size.height, 50, index), LayoutFor(index),
                                   index);
        const ScatteredPage before(NoisePage(size.width, size.height, 50, index + 1000),
                                   LayoutFor(index + 1), index);
        const auto label = Label("noise", size.width, size.height, index, source.layout());

        ScatteredPage expected = before;
        ScatteredPage actual = before;
        ScatteredPage sourceCopy = source;
        ref::ComplementCopyRows(expected.rows(), sourceCopy.rows(), size.width, size.height);
        reverse::ComplementCopyRows(actual.rows(), sourceCopy.rows(), size.width, size.height);
        ASSERT_TRUE(SamePage(actual, expected)) << "complement copy, " << label;
        ASSERT_TRUE(SamePage(sourceCopy, source)) << "complement copy changed its source, " << label;

        expected = before;
        actual = before;
        ref::CopyRows(expected.rows(), sourceCopy.rows(), size.width, size.height);
        reverse::CopyRows(actual.rows(), sourceCopy.rows(), size.width, size.height);
        ASSERT_TRUE(SamePage(actual, expected)) << "copy, " << label;
        ASSERT_TRUE(SamePage(sourceCopy, source)) << "copy changed its source, " << label;
    }
}

// Wide rows, through both the 32-byte and the 16-byte chunks: rows that
// end on a chunk, just short of one or just past one, down to the
// narrowest row of 32 bytes.
TEST(RowCopyDifferential, ComplementCopyOfWideRowsInEitherChunk) {
    uint32_t index = 0;
    for (const int32_t width : {249, 255, 256, 257, 383, 384, 391, 513, 2480, 4960}) {
        ++index;
        const PageSize size{width, 3 + static_cast<int32_t>(index % 4)};
        const ScatteredPage source(NoisePage(size.width, size.height, 50, index), LayoutFor(index),
                                   index);
        const ScatteredPage before(NoisePage(size.width, size.height, 50, index + 1000),
                                   LayoutFor(index + 1), index);
        ScatteredPage expected = before;
        ScatteredPage sourceCopy = source;
        ref::ComplementCopyRows(expected.rows(), sourceCopy.rows(), size.width, size.height);
        for (const bool avx2 : {true, false}) {
            ScatteredPage actual = before;
            reverse::ComplementCopyRowsUsing(actual.rows(), sourceCopy.rows(), size.width,
                                             size.height, avx2);
            ASSERT_TRUE(SamePage(actual, expected))
                << Label("noise", size.width, size.height, index, source.layout())
                << (avx2 ? "" : " without AVX2");
            ASSERT_TRUE(SamePage(sourceCopy, source));
        }
    }
}

TEST(CloseShortRunsDifferential, SameMaskOnEverySize) {
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        uint32_t kind = 0;
        for (const TestBitmap &input : MaskInputs(size.width, size.height, 7 * index)) {
            const ScatteredPage original(input, LayoutFor(index + kind), index);
            ASSERT_TRUE(EveryClosingMatches(original, size.width, size.height))
                << Label("input", size.width, size.height, 7 * index, original.layout())
                << " kind " << kind;
            ++kind;
        }
        ++index;
    }
}

// Runs that end exactly at the edges, and runs of 9 and 10 around every
// word boundary: a clear run of each length 1 to 20 starting at each
// column, alone in its row, and the same down the columns.
TEST(CloseShortRunsDifferential, EveryRunLengthAtEveryOffset) {
    for (const int32_t width : {1, 9, 10, 63, 64, 65, 127, 128, 130, 200}) {
        for (int32_t length = 1; length <= 20 && length <= width; ++length) {
            const int32_t starts = width - length + 1;
            TestBitmap rows(width, starts, true);
            TestBitmap columns(starts, width, true);
            for (int32_t s = 0; s < starts; ++s) {
                rows.Fill(s, s, s + length - 1, s, false);
                columns.Fill(s, s, s, s + length - 1, false);
            }
            rows.RandomizeSpareBits(static_cast<uint32_t>(length));
            columns.RandomizeSpareBits(static_cast<uint32_t>(length));
            for (const TestBitmap *input : {&rows, &columns}) {
                const ScatteredPage original(*input, RowLayout::kSeparateUnaligned,
                                             static_cast<uint32_t>(width));
                ASSERT_TRUE(EveryClosingMatches(original, input->width(), input->height()))
                    << (input == &rows ? "rows" : "columns") << " of width " << width
                    << ", run length " << length;
            }
        }
    }
}

// Rows wider than the 4096 pixels that the column pass works at a time,
// with ends just inside and past each 16-byte and 4096-pixel boundary,
// and tall enough for every row of a strip to be passed over, worked and
// quiet again. Strips that end part way through a vector end in one that
// overlaps the vector before it, by 1 to 31 bytes here (widths 263 to
// 4960, the last two those of A4 pages at 300 and 600 dpi).
TEST(CloseShortRunsDifferential, RowsWiderThanAColumnStrip) {
    CheckClosingOnSizes({263, 300, 505, 2480, 4088, 4095, 4096, 4097, 4103, 4224, 4496, 4960,
                         8193, 8320},
                        {11, 75}, 13);
}

// Masks taller than the bands of rows that the row pass works ahead of
// the column pass, ending just before, on or just after a band's end,
// as wide as one column strip or as two.
TEST(CloseShortRunsDifferential, TallMasksAcrossRowPassBands) {
    CheckClosingOnSizes({263, 2480, 4960}, {127, 128, 129, 300}, 17);
}

// Lines one pixel wide and 10 rows tall in masks that are set elsewhere:
// each of their rows holds a single clear pixel, which the row pass must
// find and set, or the column pass would keep the line. A line stands at
// each of the first 40 columns and of the last 300, one below another,
// so that rows whose one clear pixel is in any byte of the row's ends
// are seen, on widths whose whole bytes end at every offset within a
// vector and with a part byte or without.
TEST(CloseShortRunsDifferential, ThinLinesAtEveryColumnOfTheRowsEnds) {
    for (const int32_t width : {255, 256, 263, 300, 317, 512, 519, 2480, 4960}) {
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < width; ++x)
            if (x < 40 || x >= width - 300) columns.push_back(x);
        constexpr int32_t kBand = 11;  // 10 rows of line, one set row between
        const auto height = static_cast<int32_t>(columns.size()) * kBand;
        TestBitmap input(width, height, true);
        input.RandomizeSpareBits(static_cast<uint32_t>(width));
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto top = static_cast<int32_t>(i) * kBand;
            input.Fill(columns[i], top, columns[i], top + kBand - 2, false);
        }
        const ScatteredPage original(input, RowLayout::kSeparateUnaligned,
                                     static_cast<uint32_t>(width));
        ASSERT_TRUE(EveryClosingMatches(original, width, height)) << "width " << width;
    }
}

// Two thick bands of ink one above the other across most of the width,
// with every gap of set rows between them from 1 to 16: rows without a
// clear pixel are passed over, and a gap of 12 or more must leave nothing
// of the upper band behind for the lower one. The rows are set wholly, or
// kept busy at the right by noise, so that the left part is passed over
// on its own. The bands start near the top, or lower down, so that the
// gaps also begin and end on either side of row 32, where the column
// pass starts a new block of rows.
TEST(CloseShortRunsDifferential, BandsAcrossQuietGaps) {
    constexpr int32_t kWidth = 700;
    constexpr int32_t kHeight = 60;
    const TestBitmap noise = NoisePage(kWidth, kHeight, 50, 3);
    for (const bool busyRight : {false, true}) {
        for (int32_t gap = 1; gap <= 16; ++gap) {
            for (const int32_t upper : {4, 9, 10, 11}) {
                for (const int32_t lower : {4, 9, 10, 11}) {
                    for (const int32_t top : {3, 20}) {
                        TestBitmap input(kWidth, kHeight, true);
                        for (int32_t y = 0; busyRight && y < kHeight; ++y)
                            for (int32_t x = 560; x < kWidth; ++x)
                                input.Put(x, y, noise.Get(x, y));
                        input.Fill(0, top, 519, top + upper - 1, false);
                        input.Fill(0, top + upper + gap, 519, top + upper + gap + lower - 1,
                                   false);
                        const ScatteredPage original(input, RowLayout::kSeparateUnaligned,
                                                     static_cast<uint32_t>(gap));
                        ASSERT_TRUE(EveryClosingMatches(original, kWidth, kHeight))
                            << "gap " << gap << ", bands " << upper << " and " << lower
                            << " from row " << top << (busyRight ? ", busy right" : "");
                    }
                }
            }
        }
    }
}

// Runs both edge extractions on each input as it is and as the closing
// leaves it (which is what the driver hands on): the same result, the
// same requests for memory and the same bytes.
void CheckExtractEdges(PageSize size, const std::vector<TestBitmap> &inputs, uint32_t index) {
    uint32_t kind = 0;
    for (const TestBitmap &input : inputs) {
        for (const bool closed : {false, true}) {
            ScatteredPage original(input, LayoutFor(index + kind), index);
            if (closed) ref::CloseShortRuns(original.rows(), size.width, size.height);
            ScatteredPage expected = original;
            ResetHeap();
            const int32_t expectedResult =
                ref::ExtractEdges(expected.rows(), size.width, size.height);
            const HeapUse expectedUse = CurrentHeapUse();
            // With and without the AVX2 blocks, where the processor has them.
            for (const bool avx2 : {true, false}) {
                ScatteredPage actual = original;
                ResetHeap();
                const int32_t actualResult =
                    reverse::ExtractEdgesUsing(actual.rows(), size.width, size.height, avx2);
                const auto label = Label("input", size.width, size.height, 11 * index,
                                         original.layout());
                ASSERT_EQ(actualResult, expectedResult) << label;
                ASSERT_EQ(CurrentHeapUse(), expectedUse) << label;
                ASSERT_TRUE(SamePage(actual, expected))
                    << label << " kind " << kind << (closed ? " closed" : "")
                    << (avx2 ? "" : " without AVX2");
            }
        }
        ++kind;
    }
}

TEST(ExtractEdgesDifferential, SameMaskOnEverySize) {
    uint32_t index = 0;
    for (const PageSize size : SweepSizes()) {
        CheckExtractEdges(size, MaskInputs(size.width, size.height, 11 * index), index);
        if (HasFatalFailure()) return;
        ++index;
    }
}

// Rows of many 16- and 32-byte blocks, with widths just below, at and
// just above their multiples, so that every way a row can end after its
// blocks is met, and masks wholly clear and wholly set, whose blocks take
// the shortest ways through the stage.
TEST(ExtractEdgesDifferential, SameMaskOnWideRows) {
    uint32_t index = 0;
    for (const int32_t blocks : {2, 3, 4, 5, 8}) {
        for (const int32_t offset : {-65, -64, -9, -8, -1, 0, 1, 7, 8, 9, 63, 64, 65, 127}) {
            const PageSize size{blocks * 128 + offset, 5 + static_cast<int32_t>(index % 9)};
            std::vector<TestBitmap> inputs = MaskInputs(size.width, size.height, 11 * index);
            inputs.push_back(NoisePage(size.width, size.height, 0, index));
            inputs.push_back(NoisePage(size.width, size.height, 100, index));
            CheckExtractEdges(size, inputs, index);
            if (HasFatalFailure()) return;
            ++index;
        }
    }
}

// Rows without a clear pixel, which the stage leaves as they are and the
// next row reads in place, among rows with clear pixels: alone or in
// runs, next to the first and last rows, and rows all set but for a short
// clear run with clear runs above and below it, so that its middle pixel
// is hollowed. The run lies at the row's start, at its end, just before
// its end (in its last word or vector, read overlapping the one before),
// or anywhere, on rows of up to 2,480 pixels, past the points where a
// row's test first looks at what it has read.
TEST(ExtractEdgesDifferential, RowsWithoutAClearPixel) {
    uint32_t index = 0;
    for (const int32_t width : {5, 63, 64, 65, 200, 255, 256, 257, 300, 777, 1100, 2480}) {
        for (const int32_t height : {3, 4, 5, 9, 40}) {
            std::mt19937 random(index + 1);
            std::vector<TestBitmap> inputs;
            for (uint32_t variant = 0; variant < 4; ++variant) {
                const TestBitmap noise = NoisePage(width, height, 30, index * 4 + variant);
                TestBitmap input(width, height, true);
                for (int32_t y = 0; y < height; ++y) {
                    const auto kind = random() % 3;
                    if (kind == 1) {
                        for (int32_t x = 0; x < width; ++x) input.Put(x, y, noise.Get(x, y));
                    } else if (kind == 2 && y > 0 && y + 1 < height) {
                        const int32_t run = std::min(width, 3 + static_cast<int32_t>(random() % 7));
                        const auto near = static_cast<int32_t>(random() % 40);
                        const auto anywhere =
                            static_cast<int32_t>(random() % static_cast<uint32_t>(width));
                        const int32_t firsts[] = {0, width - run,
                                                  std::max(0, width - run - near),
                                                  std::min(anywhere, width - run)};
                        const int32_t first = firsts[random() % 4];
                        input.Fill(first, y - 1, first + run - 1, y + 1, false);
                    }
                }
                inputs.push_back(input);
            }
            CheckExtractEdges(PageSize{width, height}, inputs, index);
            if (HasFatalFailure()) return;
            ++index;
        }
    }
}

// Either of the two requests failing: the same result (4), the same
// request sizes, nothing held, and the mask as it was.
TEST(ExtractEdgesDifferential, SameOutcomeWhenEitherRequestFails) {
    for (const PageSize size : SweepSizes()) {
        if (size.width % 10 != 3) continue;
        const ScatteredPage original(NoisePage(size.width, size.height, 30, 5),
                                     RowLayout::kShuffledInOneBuffer, 5);
        for (const int64_t failAt : {1, 2}) {
            ScatteredPage expected = original;
            ScatteredPage actual = original;
            ResetHeap(failAt);
            const int32_t expectedResult = ref::ExtractEdges(expected.rows(), size.width, size.height);
            const HeapUse expectedUse = CurrentHeapUse();
            ResetHeap(failAt);
            const int32_t actualResult =
                reverse::ExtractEdges(actual.rows(), size.width, size.height);
            ASSERT_EQ(expectedResult, 4);
            ASSERT_EQ(actualResult, expectedResult) << size.width << "x" << size.height;
            ASSERT_EQ(CurrentHeapUse(), expectedUse) << size.width << "x" << size.height;
            ASSERT_TRUE(SamePage(actual, original)) << size.width << "x" << size.height;
        }
    }
}

}  // namespace
}  // namespace reverse_test
