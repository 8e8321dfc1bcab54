// SPDX-License-Identifier: BSD-2-Clause
// differential_support.h - pages and comparisons for the differential
// tests, which run every stage of the library and its per-pixel reference
// (tests/reference) on the same input and require the same bytes, counts,
// lists and results.
//
// A ScatteredPage holds its rows the way an awkward caller might: either
// all in one buffer in shuffled order at odd offsets, with guard bytes
// between them, or each in an allocation of its own that ends exactly at
// the row's last pixel byte and starts at an odd address. The first
// catches writes beyond RowBytes in every build; the second lets the
// sanitizers and valgrind catch any read or write beyond it. Copies keep
// the layout (order and offsets) in fresh memory, so two copies given to
// the library and to the reference are alike in every respect but their
// addresses.
#ifndef REVERSE_TESTS_DIFFERENTIAL_DIFFERENTIAL_SUPPORT_H
#define REVERSE_TESTS_DIFFERENTIAL_DIFFERENTIAL_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "support/driver_stages.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace reverse_test {

enum class RowLayout {
    kShuffledInOneBuffer,
    kSeparateUnaligned,
};

const char *LayoutName(RowLayout layout);

class ScatteredPage {
public:
    // The pixel bytes (spare bits included) of content, in the layout
    // given; seed chooses the row order or the offsets.
    ScatteredPage(const TestBitmap &content, RowLayout layout, uint32_t seed);

    ScatteredPage(const ScatteredPage &other);
    ScatteredPage &operator=(const ScatteredPage &other);
    ScatteredPage(ScatteredPage &&) = default;
    ScatteredPage &operator=(ScatteredPage &&) = default;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    RowLayout layout() const { return layout_; }
    uint8_t **rows() { return table_.data(); }

    bool Get(int32_t x, int32_t y) const;
    // The pixel bytes of every row, concatenated, spare bits included.
    std::vector<uint8_t> Bytes() const;
    // True when no byte outside the rows' pixel bytes has changed.
    bool GuardsIntact() const;
    // True when both hold the same pixel bytes, spare bits included.
    bool SameBytes(const ScatteredPage &other) const;

private:
    struct Place {
        size_t chunk;
        size_t offset;
    };
    void RebuildTable();
    const uint8_t *Row(int32_t y) const;

    int32_t width_;
    int32_t height_;
    RowLayout layout_;
    std::vector<std::vector<uint8_t>> chunks_;
    std::vector<Place> places_;
    std::vector<uint8_t *> table_;
};

// Success when both pages hold the same pixel bytes (spare bits included)
// and their guard bytes are intact; otherwise the first differing pixels
// and spare-bit bytes, labelled with what.
::testing::AssertionResult SamePage(const ScatteredPage &actual,
                                    const ScatteredPage &expected);

// ---------------------------------------------------------------------
// Page content. Every generator gives random spare bits.

// Each pixel set with the given probability in percent.
TestBitmap NoisePage(int32_t width, int32_t height, uint32_t percentSet, uint32_t seed);

// A background of one value with rectangles of either value, 1 to 24
// pixels on a side and some of them crossing the edges, laid over it:
// runs of every length around the closing's limit of 10, in rows and in
// columns.
TestBitmap RectanglePage(int32_t width, int32_t height, uint32_t seed);

// Paper with ink text, thin rules, solid ink areas and reverse-video
// blocks (ink with light letters) at random places, some touching the
// page's edges.
TestBitmap DocumentPage(int32_t width, int32_t height, uint32_t seed);

// A page drawn the way scans come out (support/scan_marks.h), scaled to
// its size: curved, proportional text, a dark block with a speckled
// ground, a ragged rim and white letters, a halftone patch in ordered or
// error-diffusion dots, and now and then a scanner's dark border along
// one edge.
TestBitmap ScanPage(int32_t width, int32_t height, uint32_t seed);

// The sizes that the stage tests sweep: every width from 0 to 200, each
// with a height from 0 to 120 that runs through every value from 0 to 120
// as the width goes from 0 to 120, and again as it goes from 80 to 200.
struct PageSize {
    int32_t width;
    int32_t height;
};
std::vector<PageSize> SweepSizes();

// What the counting heap saw on this thread since it was last reset: the
// number of requests, the size of the last one (the failed one, when a
// request was made to fail, since nothing is requested after a failure)
// and the blocks still held.
struct HeapUse {
    int64_t requests;
    int64_t lastBytes;
    int64_t held;
    bool operator==(const HeapUse &other) const = default;
};
HeapUse CurrentHeapUse();
void PrintTo(const HeapUse &use, std::ostream *os);

// A short label for failure messages.
std::string Label(const char *kind, int32_t width, int32_t height, uint32_t seed,
                  RowLayout layout);

}  // namespace reverse_test

#endif
