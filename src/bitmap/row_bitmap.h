// SPDX-License-Identifier: BSD-2-Clause
// row_bitmap.h - the packed bitonal bitmap that every stage works on.
//
// A bitmap is three things that travel together: a table of row pointers,
// the width in pixels and the height in rows. Pixel x of row y is bit
// 0x80 >> (x & 7) of byte x >> 3 of row y, most significant bit first.
// Rows are reached only through their pointers; no stride is assumed.
//
// In the caller's page a set bit is ink; in the working mask made from it
// a set bit is paper. The pixel operations below take no bounds: callers
// test 0 <= x < width and 0 <= y < height first.
#ifndef REVERSE_BITMAP_ROW_BITMAP_H
#define REVERSE_BITMAP_ROW_BITMAP_H

#include <cstdint>

namespace reverse {

// A pixel position: x is the column (0 at the left), y the row (0 at top).
struct PixelPoint {
    int32_t x;
    int32_t y;
};

// The bytes of a row that hold pixels: width / 8, plus one for a partial
// last byte. Defined for width >= 0.
inline int32_t RowBytes(int32_t width) {
    return width / 8 + (width % 8 != 0 ? 1 : 0);
}

// The length of a row that the library allocates for a bitmap of its own:
// width / 8 + 1 bytes, one more than RowBytes when width is a multiple of 8.
inline int32_t AllocatedRowBytes(int32_t width) {
    return width / 8 + 1;
}

inline uint8_t PixelBit(int32_t x) {
    return static_cast<uint8_t>(0x80u >> (x & 7));
}

inline bool PixelIsSet(uint8_t *const *rows, int32_t x, int32_t y) {
    return (rows[y][x >> 3] & PixelBit(x)) != 0;
}

inline void SetPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] | PixelBit(x));
}

inline void ClearPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] & ~PixelBit(x));
}

inline void FlipPixelBit(uint8_t *const *rows, int32_t x, int32_t y) {
    rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] ^ PixelBit(x));
}

// Pixels first to last (inclusive, 0 <= first <= last < width) of one row:
// ClearPixelRange clears them, FlipPixelRange flips them. Whole bytes and
// words are worked at once; no other pixel of the row, and no spare bit,
// is read or written.
void ClearPixelRange(uint8_t *row, int32_t first, int32_t last);
void FlipPixelRange(uint8_t *row, int32_t first, int32_t last);

// The clear pixels in columns first to last of rows top to bottom (both
// inclusive and inside the bitmap). Only the bytes that hold those columns
// are read.
int64_t CountClearPixels(uint8_t *const *rows, int32_t top, int32_t bottom, int32_t first,
                         int32_t last);

// CountClearPixels with AVX2 used only when mayUseAvx2 is set and the
// processor has it, so that the tests reach the word-at-a-time count too
// on such a processor. The result is the same.
int64_t CountClearPixelsUsing(uint8_t *const *rows, int32_t top, int32_t bottom, int32_t first,
                              int32_t last, bool mayUseAvx2);

// For every row, bytes 0 to RowBytes(width) - 1 of target become the
// bitwise complement of the same bytes of source.
void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height);

// ComplementCopyRows with its 32-byte AVX2 chunks used only when
// mayUseAvx2 is set and the processor has AVX2, so that the tests reach
// the 16-byte chunks too on such a processor. The result is the same.
void ComplementCopyRowsUsing(uint8_t *const *target, const uint8_t *const *source,
                             int32_t width, int32_t height, bool mayUseAvx2);

// For every row, bytes 0 to RowBytes(width) - 1 of target become the same
// bytes of source.
void CopyRows(uint8_t *const *target, const uint8_t *const *source,
              int32_t width, int32_t height);

}  // namespace reverse

#endif
