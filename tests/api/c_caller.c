/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * c_caller.c - a C11 caller of the library, compiled as C so that the
 * public header is proven to be plain C: it declares the records, the
 * result codes and ReverseVideo, and checks the layout at compile time.
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "reverse.h"

/* Fills out[] with the record sizes and field offsets as C lays them out:
 * sizeof(RegionRect), its four offsets, sizeof(ReverseVideoPage), its
 * eight offsets. */
void ReverseLayoutSeenFromC(size_t out[14]) {
    out[0] = sizeof(RegionRect);
    out[1] = offsetof(RegionRect, left);
    out[2] = offsetof(RegionRect, top);
    out[3] = offsetof(RegionRect, right);
    out[4] = offsetof(RegionRect, bottom);
    out[5] = sizeof(ReverseVideoPage);
    out[6] = offsetof(ReverseVideoPage, width);
    out[7] = offsetof(ReverseVideoPage, height);
    out[8] = offsetof(ReverseVideoPage, reserved1);
    out[9] = offsetof(ReverseVideoPage, rows);
    out[10] = offsetof(ReverseVideoPage, reserved2);
    out[11] = offsetof(ReverseVideoPage, maxRegions);
    out[12] = offsetof(ReverseVideoPage, regionCount);
    out[13] = offsetof(ReverseVideoPage, regions);
}

/* Fills a record the way a C host does and calls the library. The count
 * goes in as *regionCount and comes back there. Returns the result, or -1
 * when it is neither of the two documented codes. */
int ReverseCallFromC(unsigned char **rows, int32_t width, int32_t height, int32_t maxRegions,
                     RegionRect *regions, int32_t *regionCount) {
    ReverseVideoPage page;
    int result;
    memset(&page, 0, sizeof page);
    page.width = width;
    page.height = height;
    page.rows = rows;
    page.maxRegions = maxRegions;
    page.regionCount = *regionCount;
    page.regions = regions;
    result = ReverseVideo(&page);
    *regionCount = page.regionCount;
    if (result != REVERSE_OK && result != REVERSE_NO_MEMORY) return -1;
    return result;
}
