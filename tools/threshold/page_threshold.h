// SPDX-License-Identifier: BSD-2-Clause
// page_threshold.h - the reverse-video tool's binarisation of a grey or
// colour page, without Leptonica.
//
// The tool (tools/reverse_video/page_reader.cpp) makes a bitonal page of
// any page that is not 1 bit per pixel with Leptonica, in three steps:
//
//   1. grey levels: alpha blended onto white (pixRemoveAlpha), then 8-bit
//      grey (pixConvertTo8): colour by luminance, 0.3 R + 0.5 G + 0.2 B,
//      16-bit grey by its most significant byte, a palette by the
//      luminance of each entry;
//   2. one global threshold for the page (pixSplitDistributionFgBg with
//      score fraction 0 and every pixel sampled): the split of the grey
//      histogram with the best Otsu score;
//   3. pixThresholdToBinary: a pixel whose grey level is below the
//      threshold is ink.
//
// The functions below do the same steps on raw pixel rows with nothing
// but the standard library, so that a binding that cannot link Leptonica
// (WebAssembly, the Python package) binarises a page exactly as the tool
// does and then reports the same blocks. Each step gives Leptonica 1.82's
// result bit for bit, including its single-precision rounding, checked by
// tests/tools/page_threshold_test.cpp against the real library: every RGB
// colour, every grey and alpha pair, every 16-bit level, and histograms
// and pages of many shapes.
//
// What the caller does before step 1, as Leptonica's readers do for the
// tool (seen with Leptonica 1.82):
//   - a palette image with transparency (PNG with tRNS) is read as RGBA:
//     expand it to RGBA and pass PixelLayout::Rgba8. Without transparency
//     it stays a palette: ConvertPaletteToGrey.
//   - a grey image with alpha is read as RGBA with equal colour channels:
//     PixelLayout::GreyAlpha8 gives the same grey levels.
//   - 2- and 4-bit grey is scaled to 8 bits (level * 85, level * 17), as
//     Pillow's decoders do too: pass the 8-bit result as Grey8.
//   - a 16-bit PNG is cut to its most significant bytes by the reader, a
//     16-bit TIFF by the grey conversion: either way Grey16* below.
//   - a 1-bit page is not thresholded at all: the tool takes its pixels
//     as they are (1 = black = ink).
//
// Rows are given by a pointer to the first row and a stride, the distance
// in bytes from one row to the next (at least the bytes of one row's
// pixels). Sizes are in pixels; a page of width or height 0 is allowed and
// then no pointer is read. Input and output buffers must not overlap.
//
// The floating-point steps need IEEE single and double precision evaluated
// as written: no fused multiply-add, no fast-math, no extended precision.
// The build compiles this unit with -ffp-contract=off for that reason; a
// build by other means (Emscripten for WebAssembly) must do the same.
#ifndef REVERSE_THRESHOLD_PAGE_THRESHOLD_H
#define REVERSE_THRESHOLD_PAGE_THRESHOLD_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace reverse_threshold {

// The layout of one pixel in the caller's rows. Colour samples are
// straight (not premultiplied by alpha).
enum class PixelLayout {
    Grey8,               // grey
    GreyAlpha8,          // grey, alpha
    Rgb8,                // red, green, blue
    Rgba8,               // red, green, blue, alpha (browser ImageData)
    Grey16BigEndian,     // 16-bit grey, most significant byte first (PNG)
    Grey16LittleEndian,  // 16-bit grey, least significant byte first
};

// The number of occurrences of each grey level 0 to 255.
using GreyHistogram = std::array<std::uint64_t, 256>;

// BytesPerPixel
//   Input:  layout.
//   Result: the bytes one pixel takes in that layout (1 to 4).
std::size_t BytesPerPixel(PixelLayout layout);

// ConvertToGrey
//   Input:  pixels, width x height pixels in layout, rows stride bytes
//           apart; grey, room for width x height grey levels, rows
//           greyStride bytes apart.
//   Result: true with every grey level written; false, with nothing
//           written, when a pointer is null or a stride is shorter than
//           a row (width x BytesPerPixel(layout), or width for grey).
//   Notes:  - the grey level is the tool's: alpha a blends a sample v
//             onto white as (int)((1 - a/255) * 255 + a/255 * v), then
//             colour becomes (int)(0.3 R + 0.5 G + 0.2 B + 0.5).
//           - only the bytes of each row that hold pixels are read and
//             written.
bool ConvertToGrey(const std::uint8_t *pixels, PixelLayout layout, std::size_t width,
                   std::size_t height, std::size_t stride, std::uint8_t *grey,
                   std::size_t greyStride);

// ConvertPaletteToGrey
//   Input:  indices, width x height one-byte palette indices, rows stride
//           bytes apart; palette, paletteSize entries (at most 256) of
//           three bytes each, red, green, blue; grey, as for
//           ConvertToGrey.
//   Result: true with every grey level written; false when a pointer is
//           null, a stride is shorter than width, paletteSize exceeds 256,
//           or an index is not below paletteSize (grey is then partly
//           written).
//   Notes:  each entry's grey level is the luminance of its colour, as
//           Leptonica's colormap removal computes it.
bool ConvertPaletteToGrey(const std::uint8_t *indices, std::size_t width, std::size_t height,
                          std::size_t stride, const std::uint8_t *palette,
                          std::size_t paletteSize, std::uint8_t *grey, std::size_t greyStride);

// CountGreyLevels
//   Input:  grey, width x height grey levels, rows stride bytes apart.
//   Result: true with histogram holding the count of every level; false,
//           with histogram all 0, when grey is null or stride < width.
bool CountGreyLevels(const std::uint8_t *grey, std::size_t width, std::size_t height,
                     std::size_t stride, GreyHistogram &histogram);

// SplitThreshold
//   Input:  histogram of a page's grey levels.
//   Result: the tool's threshold, 1 to 255: grey levels below it are ink.
//           128 for an empty histogram, where Leptonica's split fails and
//           the tool falls back to 128.
//   Notes:  - Leptonica counts in single precision, where a count stops
//             growing at 2^24; counts beyond are taken as 2^24.
//           - a page of one grey level gets 1 (no ink), or 2 when the
//             level is 0 (all ink).
int SplitThreshold(const GreyHistogram &histogram);

// GlobalThreshold
//   Input:  grey, width x height grey levels, rows stride bytes apart.
//   Result: SplitThreshold of the page's histogram (128 for an empty
//           page), or -1 when grey is null or stride < width.
int GlobalThreshold(const std::uint8_t *grey, std::size_t width, std::size_t height,
                    std::size_t stride);

// PackedRowBytes
//   Input:  width in pixels.
//   Result: bytes of one packed row, (width + 7) / 8.
std::size_t PackedRowBytes(std::size_t width);

// PackInk
//   Input:  grey, width x height grey levels, rows greyStride bytes apart;
//           threshold; rows, room for height packed rows rowStride bytes
//           apart.
//   Result: true with every row packed; false, with nothing written, when
//           a pointer is null or a stride is too short (greyStride < width,
//           rowStride < PackedRowBytes(width)).
//   Notes:  - pixel x of a row is bit 0x80 >> (x % 8) of byte x / 8, set
//             (ink) when its grey level is below threshold: the layout of
//             ReverseVideo's rows.
//           - the spare bits after the last pixel of a row are cleared, so
//             that the rows are byte for byte those the tool hands to
//             ReverseVideo; bytes past PackedRowBytes(width) are not
//             written.
bool PackInk(const std::uint8_t *grey, std::size_t width, std::size_t height,
             std::size_t greyStride, int threshold, std::uint8_t *rows, std::size_t rowStride);

}  // namespace reverse_threshold

#endif
