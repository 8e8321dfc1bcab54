// SPDX-License-Identifier: BSD-2-Clause
// overlay.h - a colour picture of a page with each block found outlined
// and numbered, for a person to check at a glance.
#ifndef REVERSE_VIDEO_OVERLAY_H
#define REVERSE_VIDEO_OVERLAY_H

#include "reverse.h"

#include <vector>

struct Pix;

namespace reverse_video {

// DrawOverlay
//   Input:  page, the page as it was read (any depth); blocks, the blocks
//           found on it, in the order the library reported them.
//   Result: a new 32-bpp picture of the page with block i (from 1)
//           outlined and labelled i, or null when memory runs out.
//   Notes:  the digits come from a small font built into the tool, since
//           Leptonica's text rendering needs font files at run time.
Pix *DrawOverlay(Pix *page, const std::vector<RegionRect> &blocks);

}  // namespace reverse_video

#endif
