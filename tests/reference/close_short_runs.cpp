// SPDX-License-Identifier: BSD-2-Clause
// close_short_runs.cpp - per-pixel reference: removes thin ink from the working mask.
//
// In the mask a clear pixel is ink. Text, thin rules and specks are clear
// runs shorter than 10 pixels along a row or a column; setting them leaves
// only the thick ink areas, such as the dark ground of a banner, clear.
#include <cstdint>

#include "reference/reference.h"

namespace reverse::reference {

namespace {

// Clear runs shorter than this are set.
constexpr int32_t kShortestKeptRun = 10;

void CloseRowRuns(uint8_t *const *mask, int32_t width, int32_t y) {
    int32_t x = 0;
    while (x < width) {
        while (x < width && PixelIsSet(mask, x, y)) ++x;
        if (x == width) return;
        const int32_t start = x;
        while (x < width && !PixelIsSet(mask, x, y)) ++x;
        if (x - start < kShortestKeptRun) {
            for (int32_t i = start; i < x; ++i) SetPixelBit(mask, i, y);
        }
    }
}

void CloseColumnRuns(uint8_t *const *mask, int32_t height, int32_t x) {
    int32_t y = 0;
    while (y < height) {
        while (y < height && PixelIsSet(mask, x, y)) ++y;
        if (y == height) return;
        const int32_t start = y;
        while (y < height && !PixelIsSet(mask, x, y)) ++y;
        if (y - start < kShortestKeptRun) {
            for (int32_t i = start; i < y; ++i) SetPixelBit(mask, x, i);
        }
    }
}

}  // namespace

/*
 * CloseShortRuns
 *
 *   Input:  mask, width, height: the working mask (set bit = paper)
 *   Result: none; the mask is changed in place
 *   Notes:  one row pass, then one column pass that reads the mask as the
 *           row pass left it. Neither pass is repeated, so a clear run
 *           along a row may still be shorter than 10 afterwards. A width
 *           or height of 0 or less leaves the mask as it is.
 */
void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) CloseRowRuns(mask, width, y);
    for (int32_t x = 0; x < width; ++x) CloseColumnRuns(mask, height, x);
}

}  // namespace reverse::reference
