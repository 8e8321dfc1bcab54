/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * reverse_module.c - what the WebAssembly module offers the npm package's
 * JavaScript beside malloc and free.
 *
 * JavaScript copies a page into the module's memory, calls one of these
 * functions and copies the result out. They only lay the page out the way
 * the library's record wants it (a row table into the packed bytes) and
 * hand it to ReverseVideo; every decision about the page is the library's.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "reverse.h"

#define MODULE_EXPORT(name) __attribute__((export_name(name), used))

/* Entries of the output array for a call with maxRegions on a page of
 * width x height. Every reported block's outline spans at least 122
 * columns or rows of pixels that no other block's outline shares, so a
 * page cannot yield more than width * height / 122 blocks; a quarter of
 * that divisor keeps a wide margin while keeping a huge maxRegions from
 * asking for memory that no page can fill. */
static int32_t RegionCapacity(int32_t width, int32_t height, int32_t maxRegions) {
    const int64_t possible = (int64_t)width * (int64_t)height / 30 + 1;
    return maxRegions < possible ? maxRegions : (int32_t)possible;
}

/*
 * reverse_correct_packed
 *
 *   Input:  bits, height rows of stride bytes (stride >= (width + 7) / 8),
 *           one bit per pixel, most significant bit first, a set bit ink;
 *           maxRegions >= 0; out, room for two int32 values.
 *   Result: a block of out[1] RegionRect entries, the blocks rewritten in
 *           bits (the caller frees it), or null; out[0] is the library's
 *           result (0, or 4 when memory ran out) and out[1] the count.
 *   Notes:  on result 4 the page may hold rewritten blocks: the caller
 *           keeps its own copy of the page unless the result is 0.
 */
MODULE_EXPORT("reverse_correct_packed")
RegionRect *ReverseCorrectPacked(unsigned char *bits, int32_t width, int32_t height,
                                 int32_t stride, int32_t maxRegions, int32_t *out) {
    out[0] = REVERSE_NO_MEMORY;
    out[1] = 0;
    if (width < 0 || height < 0 || maxRegions < 0 || stride < (width + 7) / 8) return NULL;
    const int32_t capacity = RegionCapacity(width, height, maxRegions);
    RegionRect *regions = malloc(sizeof(RegionRect) * (size_t)(capacity > 0 ? capacity : 1));
    unsigned char **rows = malloc(sizeof(unsigned char *) * (size_t)(height > 0 ? height : 1));
    if (regions == NULL || rows == NULL) {
        free(rows);
        free(regions);
        return NULL;
    }
    for (int32_t y = 0; y < height; ++y) rows[y] = bits + (size_t)y * (size_t)stride;

    ReverseVideoPage page = {0};
    page.width = width;
    page.height = height;
    page.rows = rows;
    page.maxRegions = capacity;
    page.regions = regions;
    out[0] = ReverseVideo(&page);
    out[1] = page.regionCount;
    free(rows);
    return regions;
}
