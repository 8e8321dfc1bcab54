// SPDX-License-Identifier: BSD-2-Clause
// find_seeds.cpp - per-pixel reference: starting points on long straight outline pieces.
//
// The frame of a reverse-video block has long straight sides, so its
// outline holds clear runs longer than 50 pixels; the first pixel of each
// such run is a seed for the trace. Small outlines yield none.
#include <cstdint>

#include "reference/reference.h"

namespace reverse::reference {

namespace {

// Runs longer than this (51 pixels or more) give a seed.
constexpr int32_t kLongestShortRun = 50;

// Appends a seed; returns true when the list is now full.
bool StoreSeed(PixelPoint *seeds, int32_t capacity, int32_t *count,
               int32_t x, int32_t y) {
    seeds[*count] = PixelPoint{x, y};
    ++*count;
    return *count == capacity;
}

}  // namespace

/*
 * FindSeeds
 *
 *   Input:  mask, width, height: the working mask after ExtractEdges
 *           seeds, capacity: the list that receives the seeds
 *   Result: the number of seeds stored, 0 to capacity
 *   Notes:  rows first (top to bottom, left to right), then columns (left
 *           to right, top to bottom). The store that fills the list ends
 *           the whole search at once. A corner where a long row run and a
 *           long column run begin is listed once by each pass.
 */
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity) {
    int32_t count = 0;
    if (capacity <= 0 || width <= 0 || height <= 0) return 0;

    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        while (x < width) {
            while (x < width && PixelIsSet(mask, x, y)) ++x;
            if (x == width) break;
            const int32_t start = x;
            while (x < width && !PixelIsSet(mask, x, y)) ++x;
            if (x - start > kLongestShortRun &&
                StoreSeed(seeds, capacity, &count, start, y))
                return count;
        }
    }
    for (int32_t x = 0; x < width; ++x) {
        int32_t y = 0;
        while (y < height) {
            while (y < height && PixelIsSet(mask, x, y)) ++y;
            if (y == height) break;
            const int32_t start = y;
            while (y < height && !PixelIsSet(mask, x, y)) ++y;
            if (y - start > kLongestShortRun &&
                StoreSeed(seeds, capacity, &count, x, start))
                return count;
        }
    }
    return count;
}

}  // namespace reverse::reference
