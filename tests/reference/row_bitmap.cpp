// SPDX-License-Identifier: BSD-2-Clause
// row_bitmap.cpp - per-pixel reference: whole-row copies between packed bitmaps.
//
// Both copies cover exactly bytes 0 to RowBytes(width) - 1 of each row:
// the bytes that hold pixels. Bytes beyond them, in the caller's page or
// in the library's own longer rows, are never read or written.

#include <cstring>

#include "reference/reference.h"

namespace reverse::reference {

/*
 * ComplementCopyRows
 *
 *   Input:  target, source: row tables of two bitmaps of width x height
 *   Result: every pixel byte of target is the bitwise NOT of source's
 *   Notes:  builds the working mask from the page, so that in the mask a
 *           set bit is paper. The spare bits of the last byte are copied
 *           complemented too; no stage reads them.
 */
void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height) {
    const int32_t bytes = RowBytes(width);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t i = 0; i < bytes; ++i)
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

}  // namespace reverse::reference
