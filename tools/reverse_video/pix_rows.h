// SPDX-License-Identifier: BSD-2-Clause
// pix_rows.h - conversion between Leptonica's 1-bpp images and the packed
// rows that ReverseVideo works on.
//
// Leptonica keeps a 1-bpp raster as 32-bit words in host byte order, pixel
// 0 of a row in the word's most significant bit, a set bit black. The
// library wants rows of bytes, pixel 0 of a row in bit 0x80 of byte 0, a
// set bit ink. The meaning of a set bit agrees; only the byte order within
// each word differs (on a little-endian host the bytes are reversed).
#ifndef REVERSE_VIDEO_PIX_ROWS_H
#define REVERSE_VIDEO_PIX_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Pix;

namespace reverse_video {

// A page in the library's layout: height rows of RowBytes(width) bytes,
// held in one block, and the row table that points into it.
struct PackedPage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t rowBytes = 0;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char *> rows;
};

// PackedRowBytes
//   Input:  width >= 0.
//   Result: bytes of one packed row, (width + 7) / 8.
std::size_t PackedRowBytes(std::int32_t width);

// PixToPackedPage
//   Input:  pix, a 1-bpp image without a colormap (1 = black).
//   Result: true with page filled; false when pix is not 1 bpp or has a
//           colormap, or when memory for the page cannot be obtained.
//   Notes:  the spare bits after the last pixel of each row are 0.
bool PixToPackedPage(Pix *pix, PackedPage &page);

// PackedPageToPix
//   Input:  page, filled by PixToPackedPage or by hand.
//   Result: a new 1-bpp image of the page's size holding its pixels (the
//           caller destroys it), or null when it cannot be made.
//   Notes:  Leptonica's pad bits after each row are cleared.
Pix *PackedPageToPix(const PackedPage &page);

}  // namespace reverse_video

#endif
