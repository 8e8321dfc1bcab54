// SPDX-License-Identifier: BSD-2-Clause
// pixel_rows.h - conversions between rows of one byte per pixel (a PIL
// mode-1 image, a NumPy bool array) and the library's packed rows (one bit
// per pixel, most significant bit first, a set bit is ink).
#ifndef REVERSE_VIDEO_PYTHON_PIXEL_ROWS_H
#define REVERSE_VIDEO_PYTHON_PIXEL_ROWS_H

#include <cstddef>
#include <cstdint>

namespace reverse_video_python {

// Which byte values of a one-byte-per-pixel row are ink.
enum class InkBytes {
    Zero,     // PIL mode 1: 0 is black, anything else white
    NonZero,  // NumPy bool: True (1) is ink
};

// PackRow
//   Input:  pixels, width bytes, one per pixel, `step` bytes apart (1 for a
//           contiguous row; any other value, negative included, for a
//           strided array); which values are ink.
//   Output: packed, (width + 7) / 8 bytes, a set bit for each ink pixel;
//           the spare bits of the last byte are 0.
void PackRow(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t width, InkBytes ink,
             std::uint8_t *packed);

// UnpackRow
//   Input:  packed, (width + 7) / 8 bytes as PackRow writes them.
//   Output: pixels, width contiguous bytes: inkValue where a bit is set,
//           paperValue where it is clear.
void UnpackRow(const std::uint8_t *packed, std::int64_t width, std::uint8_t inkValue,
               std::uint8_t paperValue, std::uint8_t *pixels);

}  // namespace reverse_video_python

#endif
