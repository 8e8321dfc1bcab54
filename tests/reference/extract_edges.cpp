// SPDX-License-Identifier: BSD-2-Clause
// extract_edges.cpp - per-pixel reference: hollows every clear area of the mask to its rim.
//
// After closing, the clear pixels of the mask are the thick ink areas.
// A clear pixel stays clear when it touches a set pixel in any of the
// eight directions or lies on the image's border; every other clear pixel
// is set. The result is a map of one-pixel outlines for the seed search
// and the trace.
#include <cstdint>
#include <cstring>

#include "bitmap/heap.h"
#include "reference/reference.h"

namespace reverse::reference {

namespace {

// True when clear pixel (x, y) stays clear: it lies on the border or one
// of its eight neighbours is set. Reads only the mask.
bool StaysClear(uint8_t *const *mask, int32_t width, int32_t height,
                int32_t x, int32_t y) {
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return true;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && PixelIsSet(mask, x + dx, y + dy)) return true;
        }
    }
    return false;
}

}  // namespace

/*
 * ExtractEdges
 *
 *   Input:  mask, width, height: the working mask after CloseShortRuns
 *   Result: 0 when the mask has been rewritten; 4 when the scratch bitmap
 *           cannot be obtained, with the mask unchanged
 *   Notes:  the outcome is built in a scratch bitmap that starts all set,
 *           while every test reads the unchanged mask; the pixel bytes of
 *           each scratch row are then copied over the mask, so the spare
 *           bits of the mask's last byte come out set.
 */
int32_t ExtractEdges(uint8_t *const *mask, int32_t width, int32_t height) {
    const int64_t rowLength = AllocatedRowBytes(width);
    auto *block = static_cast<uint8_t *>(
        ObtainBlock(static_cast<int64_t>(height) * rowLength, 1));
    if (block == nullptr) return 4;
    auto **scratch = static_cast<uint8_t **>(ObtainBlock(height, sizeof(uint8_t *)));
    if (scratch == nullptr) {
        ReleaseBlock(block);
        return 4;
    }
    std::memset(block, 0xFF, static_cast<size_t>(height * rowLength));
    for (int32_t y = 0; y < height; ++y) scratch[y] = block + y * rowLength;

    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!PixelIsSet(mask, x, y) && StaysClear(mask, width, height, x, y))
                ClearPixelBit(scratch, x, y);
        }
    }
    CopyRows(mask, scratch, width, height);

    ReleaseBlock(scratch);
    ReleaseBlock(block);
    return 0;
}

}  // namespace reverse::reference
