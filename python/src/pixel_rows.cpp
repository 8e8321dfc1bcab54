// SPDX-License-Identifier: BSD-2-Clause
// pixel_rows.cpp - packing and unpacking of one-byte-per-pixel rows, 16
// pixels at a time with SSE2 where the processor is x86-64 (SSE2 is part
// of its baseline), one pixel at a time elsewhere and in the tails.
#include "pixel_rows.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REVERSE_VIDEO_PYTHON_SSE2 1
#endif

namespace reverse_video_python {

namespace {

inline bool IsInk(std::uint8_t value, InkBytes ink) {
    return (value == 0) == (ink == InkBytes::Zero);
}

// Packs pixels [first, width) one at a time into packed, whose bytes from
// first / 8 on are written whole (first is a multiple of 8).
void PackTail(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t first,
              std::int64_t width, InkBytes ink, std::uint8_t *packed) {
    for (std::int64_t x = first; x < width; x += 8) {
        unsigned byte = 0;
        for (std::int64_t bit = 0; bit < 8; ++bit) {
            byte <<= 1;
            if (x + bit < width && IsInk(pixels[(x + bit) * step], ink)) {
                byte |= 1u;
            }
        }
        packed[x / 8] = static_cast<std::uint8_t>(byte);
    }
}

#ifdef REVERSE_VIDEO_PYTHON_SSE2
// The 16 pixels at pixels as two packed bytes, first pixel in the high bit
// of the first byte.
inline unsigned PackSixteen(const std::uint8_t *pixels, InkBytes ink) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
    // Reverse the bytes of each 8-byte half, so that the byte mask below
    // puts a half's first pixel in its byte's high bit.
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const unsigned zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    return ink == InkBytes::Zero ? zero : ~zero & 0xFFFFu;
}
#endif

}  // namespace

void PackRow(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t width, InkBytes ink,
             std::uint8_t *packed) {
    std::int64_t x = 0;
#ifdef REVERSE_VIDEO_PYTHON_SSE2
    if (step == 1) {
        for (; x + 16 <= width; x += 16) {
            const unsigned bits = PackSixteen(pixels + x, ink);
            packed[x / 8] = static_cast<std::uint8_t>(bits & 0xFFu);
            packed[x / 8 + 1] = static_cast<std::uint8_t>(bits >> 8);
        }
    }
#endif
    PackTail(pixels, step, x, width, ink, packed);
}

void UnpackRow(const std::uint8_t *packed, std::int64_t width, std::uint8_t inkValue,
               std::uint8_t paperValue, std::uint8_t *pixels) {
    std::int64_t x = 0;
#ifdef REVERSE_VIDEO_PYTHON_SSE2
    // Lane i of a vector tests bit 7 - (i % 8) of its byte.
    const __m128i bits = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(0x80), 1, 2, 4,
                                      8, 16, 32, 64, static_cast<char>(0x80));
    const __m128i inkBytes = _mm_set1_epi8(static_cast<char>(inkValue));
    const __m128i paperBytes = _mm_set1_epi8(static_cast<char>(paperValue));
    for (; x + 16 <= width; x += 16) {
        const int two = packed[x / 8] | (packed[x / 8 + 1] << 8);
        // Each of the two bytes in eight lanes.
        __m128i v = _mm_cvtsi32_si128(two);
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_unpacklo_epi32(v, v);
        const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(v, bits), bits);
        const __m128i out =
            _mm_or_si128(_mm_and_si128(set, inkBytes), _mm_andnot_si128(set, paperBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + x), out);
    }
#endif
    for (; x < width; ++x) {
        const bool set = (packed[x / 8] >> (7 - x % 8)) & 1;
        pixels[x] = set ? inkValue : paperValue;
    }
}

}  // namespace reverse_video_python
