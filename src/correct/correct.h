// SPDX-License-Identifier: BSD-2-Clause
// correct.h - rewriting an accepted block in the caller's page.
#ifndef REVERSE_CORRECT_CORRECT_H
#define REVERSE_CORRECT_CORRECT_H

#include <cstdint>

#include "bitmap/row_bitmap.h"
#include "detect/detect.h"

namespace reverse {

// Inverts the block outlined by the first count points within box, by
// columns when x1 - x0 > y1 - y0 and by rows otherwise, makes paper of
// the pixel beyond each end of every inverted span, and wipes the ten
// outermost lines at each end of the block and the line just outside.
// Points outside box are ignored. Returns 0, or 4 (page unchanged) when
// its span tables cannot be obtained.
int32_t InvertRegion(uint8_t *const *page, int32_t width, int32_t height,
                     const PixelPoint *points, int32_t count,
                     const RegionBox &box);

// InvertRegion for points whose extent the caller knows (count >= 1), so
// that the list is not read an extra time to find it.
int32_t InvertRegionWithExtent(uint8_t *const *page, int32_t width, int32_t height,
                               const PixelPoint *points, int32_t count, const RegionBox &box,
                               const PointBounds &extent);

}  // namespace reverse

#endif
