// SPDX-License-Identifier: BSD-2-Clause
// detect.h - finding, tracing and testing candidate blocks in the mask.
#ifndef REVERSE_DETECT_DETECT_H
#define REVERSE_DETECT_DETECT_H

#include <cstdint>

#include "bitmap/row_bitmap.h"

namespace reverse {

struct PointBounds;

// The inclusive bounding box of a traced region: columns x0..x1, rows y0..y1.
struct RegionBox {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// Lists the first pixel of every clear run longer than 50 pixels, rows
// first, then columns; stops the moment capacity seeds are stored.
// Returns the number of seeds stored (0 to capacity).
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity);

// FindSeeds with its AVX2 sift used only when mayUseAvx2 is set and the
// processor has AVX2, so that the tests reach the 16-byte sift too on such
// a processor. The seeds are the same either way.
int32_t FindSeedsUsing(uint8_t *const *mask, int32_t width, int32_t height,
                       PixelPoint *seeds, int32_t capacity, bool mayUseAvx2);

// Gathers breadth-first the clear mask pixels 4-connected to seed, setting
// each as it is found. Writes the recorded points and then a copy of the
// first one; *count receives the number of entries written (0 when the
// seed's pixel is already set). Returns 0, or 4 when the visit queue
// cannot be obtained (mask, list and count untouched).
int32_t TraceRegion(uint8_t *const *mask, int32_t width, int32_t height,
                    PixelPoint seed, PixelPoint *points, int32_t capacity,
                    int32_t *count);

// Decides whether points 1 to count - 1 outline a rectangular frame.
// *isFrame receives 1 or 0. Returns 0, or 4 when its count arrays cannot
// be obtained (*isFrame is then 0).
int32_t IsFrameShape(const PixelPoint *points, int32_t count, int32_t width,
                     int32_t height, int32_t *isFrame);

// IsFrameShape that also gives the extent of points 1 to count - 1 in
// *extent whenever *isFrame is 1, so that the caller need not read the
// list again for the block's box.
int32_t IsFrameShapeWithExtent(const PixelPoint *points, int32_t count, int32_t width,
                               int32_t height, int32_t *isFrame, PointBounds *extent);

// The bounding box of the first count points; (0, 0, 0, 0) for none.
void ComputeRegionBox(const PixelPoint *points, int32_t count, int32_t width,
                      int32_t height, RegionBox *box);

// The box that ComputeRegionBox gives for points of this extent, for a
// caller that has the extent already.
RegionBox RegionBoxOfExtent(const PointBounds &extent, int32_t width, int32_t height);

// True when the page's paper pixels in rows y0..y1 and columns x0..x1 - 1
// number between 4 % and 40 % of (x1 - x0) * (y1 - y0), both inclusive.
bool HasReverseDensity(uint8_t *const *page, int32_t width, int32_t height,
                       const RegionBox &box);

}  // namespace reverse

#endif
