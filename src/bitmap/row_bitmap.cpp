// row_bitmap.cpp - whole-row copies between packed bitmaps.
//
// Both copies cover exactly bytes 0 to RowBytes(width) - 1 of each row:
// the bytes that hold pixels. Bytes beyond them, in the caller's page or
// in the library's own longer rows, are never read or written.
#include "bitmap/row_bitmap.h"

#include <cstring>

namespace reverse {

/*
 * ComplementCopyRows
 *
 *   Input:  target, source: row tables of two bitmaps of width x height
 *   Result: every pixel byte of target is the bitwise NOT of source's
 *   Notes:  builds the working mask from the page, so that in the mask a
 *           set bit is paper. The spare bits of the last byte are copied
 *           complemented too; no stage reads them. Works eight bytes at a
 *           time, reading and writing only the pixel bytes.
 */
void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height) {
    const int32_t bytes = RowBytes(width);
    const int32_t wholeWords = bytes / 8;
    for (int32_t y = 0; y < height; ++y) {
        // Eight bytes at a time through memcpy, since rows may be unaligned;
        // the complement of a byte does not depend on its neighbours.
        for (int32_t i = 0; i < wholeWords * 8; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, source[y] + i, 8);
            word = ~word;
            std::memcpy(target[y] + i, &word, 8);
        }
        for (int32_t i = wholeWords * 8; i < bytes; ++i)
            target[y][i] = static_cast<uint8_t>(~source[y][i]);
    }
}

/*
 * CopyRows
 *
 *   Input:  target, source: row tables of two bitmaps of width x height
 *   Result: every pixel byte of target equals source's
 */
void CopyRows(uint8_t *const *target, const uint8_t *const *source,
              int32_t width, int32_t height) {
    const size_t bytes = static_cast<size_t>(RowBytes(width));
    if (bytes == 0) return;
    for (int32_t y = 0; y < height; ++y) std::memcpy(target[y], source[y], bytes);
}

}  // namespace reverse
