// SPDX-License-Identifier: BSD-2-Clause
// reference.h - the plain per-pixel form of every stage and of the whole
// call, kept as the model that the library's word-parallel code is checked
// against (tests/differential) and timed against (bench/).
//
// Each function here does its work one pixel at a time through the four
// pixel operations below, exactly as the stage's rule is written: a row
// is read pixel by pixel to find its runs, a neighbourhood is tested
// pixel by pixel, a span is flipped pixel by pixel. It is slow on purpose
// and must stay easy to read; do not speed it up. Its results (page bytes,
// spare bits, counts, boxes, seed and point lists, result codes) are the
// ones the library must give bit for bit.
//
// The reference obtains working memory through the same heap door as the
// library (bitmap/heap.h), in the same order and sizes, so a program that
// links it with the counting heap can make the same request fail in both
// and compare what each does then.
#ifndef REVERSE_TESTS_REFERENCE_REFERENCE_H
#define REVERSE_TESTS_REFERENCE_REFERENCE_H

#include <cstdint>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"
#include "reverse.h"

namespace reverse::reference {

// The shared value types: the same layout in the reference and the library.
// Since they live in namespace reverse, an unqualified call with them as
// arguments would also find the library's stage of the same name; calls
// between reference functions are therefore written reference::Name.
using PixelPoint = ::reverse::PixelPoint;
using RegionBox = ::reverse::RegionBox;

// ---------------------------------------------------------------------
// Packed rows and the four pixel operations (pixel x of row y is bit
// 0x80 >> (x & 7) of byte x >> 3 of row y). No bounds are tested.

inline int32_t RowBytes(int32_t width) {
    return width / 8 + (width % 8 != 0 ? 1 : 0);
}

inline int32_t AllocatedRowBytes(int32_t width) {
    return width / 8 + 1;
}

inline uint8_t PixelBit(int32_t x) {
    return static_cast<uint8_t>(0x80u >> (x & 7));
}

inline bool PixelIsSet(uint8_t *const *rows, int32_t x, int32_t y) {
    return (rows[y][x >> 3] & PixelBit(x)) != 0;
}

inline void SetPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] | PixelBit(x));
}

inline void ClearPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] & ~PixelBit(x));
}

inline void FlipPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] ^ PixelBit(x));
}

// Bytes 0 to RowBytes(width) - 1 of every target row become the bitwise
// complement of source's, one byte at a time.
void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height);

// Bytes 0 to RowBytes(width) - 1 of every target row become source's.
void CopyRows(uint8_t *const *target, const uint8_t *const *source,
              int32_t width, int32_t height);

// ---------------------------------------------------------------------
// The stages, each with the same arguments, results and memory requests
// as the library's stage of the same name.

// Sets every clear run of 1 to 9 pixels along every row, then along every
// column of the mask as the row pass left it.
void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height);

// Sets every clear pixel strictly inside the image whose eight neighbours
// are all clear. 0, or 4 (mask unchanged) when the scratch bitmap cannot
// be obtained.
int32_t ExtractEdges(uint8_t *const *mask, int32_t width, int32_t height);

// The first pixel of every clear run longer than 50, rows then columns,
// stopping when capacity seeds are stored. Returns the count stored.
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity);

// Breadth-first trace of the clear pixels 4-connected to seed; see the
// library's TraceRegion. 0, or 4 when the visit queue cannot be obtained.
int32_t TraceRegion(uint8_t *const *mask, int32_t width, int32_t height,
                    PixelPoint seed, PixelPoint *points, int32_t capacity,
                    int32_t *count);

// Frame test of points 1 to count - 1. 0, or 4 when a count array cannot
// be obtained.
int32_t IsFrameShape(const PixelPoint *points, int32_t count, int32_t width,
                     int32_t height, int32_t *isFrame);

// Bounding box of the first count points; (0, 0, 0, 0) for none.
void ComputeRegionBox(const PixelPoint *points, int32_t count, int32_t width,
                      int32_t height, RegionBox *box);

// Paper share of rows y0..y1, columns x0..x1 - 1 within 4 % to 40 % of
// (x1 - x0) * (y1 - y0).
bool HasReverseDensity(uint8_t *const *page, int32_t width, int32_t height,
                       const RegionBox &box);

// Inverts one accepted block and wipes its ends. 0, or 4 (page unchanged)
// when its span tables cannot be obtained.
int32_t InvertRegion(uint8_t *const *page, int32_t width, int32_t height,
                     const PixelPoint *points, int32_t count,
                     const RegionBox &box);

// ---------------------------------------------------------------------
// The driver's own rules, shared with the benchmarks that run the region
// loop stage by stage.

// The seed list's capacity for a call: 16 per block allowed, capped by
// what the page can yield; -1 when maxRegions is negative or the capacity
// does not fit in 32 bits.
int64_t SeedCapacity(int32_t width, int32_t height, int32_t maxRegions);

// The index of a trace's closing copy in a list of capacity entries: the
// number of recorded points.
int32_t TracedLength(const PixelPoint *points, int32_t capacity);

// The whole call in its per-pixel form: the same checks of the record, the
// same stages in the same order, the same results as ReverseVideo.
int ReverseVideoReference(ReverseVideoPage *page);

}  // namespace reverse::reference

#endif
