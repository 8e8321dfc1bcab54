// SPDX-License-Identifier: BSD-2-Clause
// leptonica_handles.h - owning handles for Leptonica objects, so that
// every path of the tool releases what it holds.
#ifndef REVERSE_VIDEO_LEPTONICA_HANDLES_H
#define REVERSE_VIDEO_LEPTONICA_HANDLES_H

#include <leptonica/allheaders.h>

#include <memory>

namespace reverse_video {

struct PixRelease {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<Pix, PixRelease>;

}  // namespace reverse_video

#endif
