// SPDX-License-Identifier: BSD-2-Clause
/*
 * reverse_module.cpp - what the WebAssembly module offers the npm package's
 * JavaScript beside malloc and free.
 *
 * JavaScript copies a page into the module's memory, calls one of these
 * functions and copies the result out. They only lay the page out the way
 * the library's record wants it (a row table into the packed bytes) and
 * hand it to ReverseVideo, or hand RGBA rows to the reverse-video tool's
 * binarisation (tools/threshold); every decision about the page is the
 * library's or the tool's.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "page_threshold.h"
#include "reverse.h"

#define MODULE_EXPORT(name) extern "C" __attribute__((export_name(name), used))

namespace {

// Entries of the output array for a call with maxRegions on a page of
// width x height. Every reported block's outline spans at least 122
// columns or rows of pixels that no other block's outline shares, so a
// page cannot yield more than width * height / 122 blocks; a quarter of
// that divisor keeps a wide margin while keeping a huge maxRegions from
// asking for memory that no page can fill.
int32_t RegionCapacity(int32_t width, int32_t height, int32_t maxRegions) {
    const int64_t possible = int64_t{width} * int64_t{height} / 30 + 1;
    return maxRegions < possible ? maxRegions : static_cast<int32_t>(possible);
}

}  // namespace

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
    if (width < 0 || height < 0 || maxRegions < 0 || stride < (width + 7) / 8) return nullptr;
    const int32_t capacity = RegionCapacity(width, height, maxRegions);
    auto *regions = static_cast<RegionRect *>(
        std::malloc(sizeof(RegionRect) * static_cast<size_t>(capacity > 0 ? capacity : 1)));
    auto *rows = static_cast<unsigned char **>(
        std::malloc(sizeof(unsigned char *) * static_cast<size_t>(height > 0 ? height : 1)));
    if (regions == nullptr || rows == nullptr) {
        std::free(rows);
        std::free(regions);
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y)
        rows[y] = bits + static_cast<size_t>(y) * static_cast<size_t>(stride);

    ReverseVideoPage page{};
    page.width = width;
    page.height = height;
    page.rows = rows;
    page.maxRegions = capacity;
    page.regions = regions;
    out[0] = ReverseVideo(&page);
    out[1] = page.regionCount;
    std::free(rows);
    return regions;
}

/*
 * reverse_rgba_to_grey
 *
 *   Input:  rgba, rows rows of width RGBA pixels (4 bytes each, no gaps);
 *           grey, room for rows x width bytes.
 *   Result: 1 with the tool's grey level of every pixel written, 0 when
 *           the unit refuses the arguments.
 *   Notes:  a page may be converted a band of rows at a time, so that
 *           its RGBA bytes need never be in the module's memory at once.
 */
MODULE_EXPORT("reverse_rgba_to_grey")
int32_t ReverseRgbaToGrey(const uint8_t *rgba, int32_t width, int32_t rows, uint8_t *grey) {
    if (width < 0 || rows < 0) return 0;
    const auto w = static_cast<size_t>(width);
    return reverse_threshold::ConvertToGrey(rgba, reverse_threshold::PixelLayout::Rgba8, w,
                                            static_cast<size_t>(rows), 4 * w, grey, w)
               ? 1
               : 0;
}

/*
 * reverse_pack_grey
 *
 *   Input:  grey, height rows of width grey levels (no gaps); bits, room
 *           for height packed rows of stride bytes.
 *   Result: the tool's global threshold for the page (1 to 255), with
 *           every pixel below it packed as ink into bits; -1 when the unit
 *           refuses the arguments.
 */
MODULE_EXPORT("reverse_pack_grey")
int32_t ReversePackGrey(const uint8_t *grey, int32_t width, int32_t height, uint8_t *bits,
                        int32_t stride) {
    if (width < 0 || height < 0 || stride < 0) return -1;
    const auto w = static_cast<size_t>(width);
    const auto h = static_cast<size_t>(height);
    const int threshold = reverse_threshold::GlobalThreshold(grey, w, h, w);
    if (threshold < 0 ||
        !reverse_threshold::PackInk(grey, w, h, w, threshold, bits, static_cast<size_t>(stride)))
        return -1;
    return threshold;
}
