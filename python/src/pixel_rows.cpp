// SPDX-License-Identifier: BSD-2-Clause
// pixel_rows.cpp - packing and unpacking of one-byte-per-pixel rows: 32
// pixels at a time with AVX2 where the processor has it (checked at run
// time), else 16 at a time with SSE2 (part of x86-64's baseline), and one
// at a time elsewhere, in the tails and for strided rows.
#include "pixel_rows.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define REVERSE_VIDEO_PYTHON_X86 1
#endif

namespace reverse_video_python {

namespace {

template <InkBytes Ink>
inline bool IsInk(std::uint8_t value) {
    return (value == 0) == (Ink == InkBytes::Zero);
}

// Packs pixels [first, width) one at a time; first is a multiple of 8, and
// the bytes of packed from first / 8 on are written whole.
template <InkBytes Ink>
void PackTail(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t first,
              std::int64_t width, std::uint8_t *packed) {
    for (std::int64_t x = first; x < width; x += 8) {
        unsigned byte = 0;
        for (std::int64_t bit = 0; bit < 8; ++bit) {
            byte <<= 1;
            if (x + bit < width && IsInk<Ink>(pixels[(x + bit) * step])) {
                byte |= 1u;
            }
        }
        packed[x / 8] = static_cast<std::uint8_t>(byte);
    }
}

void UnpackTail(const std::uint8_t *packed, std::int64_t first, std::int64_t width,
                std::uint8_t inkValue, std::uint8_t paperValue, std::uint8_t *pixels) {
    for (std::int64_t x = first; x < width; ++x) {
        const bool set = (packed[x / 8] >> (7 - x % 8)) & 1;
        pixels[x] = set ? inkValue : paperValue;
    }
}

#ifdef REVERSE_VIDEO_PYTHON_X86
// In both forms below, the bytes of each group of 8 pixels are reversed
// before the byte mask is taken, so that a group's first pixel lands in the
// high bit of its packed byte.

// Pixels [0, result) packed, 16 at a time.
template <InkBytes Ink>
std::int64_t PackSse2(const std::uint8_t *pixels, std::int64_t width, std::uint8_t *packed) {
    std::int64_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + x));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const auto zero =
            static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const auto bits = static_cast<std::uint16_t>(Ink == InkBytes::Zero ? zero : ~zero);
        std::memcpy(packed + x / 8, &bits, 2);  // little-endian: group 0 first
    }
    return x;
}

template <InkBytes Ink>
__attribute__((target("avx2"))) std::int64_t PackAvx2(const std::uint8_t *pixels,
                                                       std::int64_t width,
                                                       std::uint8_t *packed) {
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9,
                                             8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
                                             9, 8);
    std::int64_t x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + x));
        v = _mm256_shuffle_epi8(v, reverse);
        const auto zero = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
        const std::uint32_t bits = Ink == InkBytes::Zero ? zero : ~zero;
        std::memcpy(packed + x / 8, &bits, 4);
    }
    return x;
}

// Pixels [0, result) unpacked, 16 at a time: lane i of a vector tests bit
// 7 - i % 8 of its packed byte.
std::int64_t UnpackSse2(const std::uint8_t *packed, std::int64_t width, std::uint8_t inkValue,
                        std::uint8_t paperValue, std::uint8_t *pixels) {
    const __m128i bits = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(0x80), 1, 2, 4,
                                      8, 16, 32, 64, static_cast<char>(0x80));
    const __m128i ink = _mm_set1_epi8(static_cast<char>(inkValue));
    const __m128i paper = _mm_set1_epi8(static_cast<char>(paperValue));
    std::int64_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const int two = packed[x / 8] | (packed[x / 8 + 1] << 8);
        __m128i v = _mm_cvtsi32_si128(two);  // each byte into eight lanes
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_unpacklo_epi32(v, v);
        const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(v, bits), bits);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + x),
                         _mm_or_si128(_mm_and_si128(set, ink), _mm_andnot_si128(set, paper)));
    }
    return x;
}

__attribute__((target("avx2"))) std::int64_t UnpackAvx2(const std::uint8_t *packed,
                                                        std::int64_t width,
                                                        std::uint8_t inkValue,
                                                        std::uint8_t paperValue,
                                                        std::uint8_t *pixels) {
    // The four packed bytes sit in every 128-bit lane; byte k goes to
    // lanes 8k to 8k + 7.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                            2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const auto high = static_cast<char>(0x80);
    const __m256i bits = _mm256_setr_epi8(high, 64, 32, 16, 8, 4, 2, 1, high, 64, 32, 16, 8, 4,
                                          2, 1, high, 64, 32, 16, 8, 4, 2, 1, high, 64, 32, 16, 8,
                                          4, 2, 1);
    const __m256i ink = _mm256_set1_epi8(static_cast<char>(inkValue));
    const __m256i paper = _mm256_set1_epi8(static_cast<char>(paperValue));
    std::int64_t x = 0;
    for (; x + 32 <= width; x += 32) {
        std::int32_t four = 0;
        std::memcpy(&four, packed + x / 8, 4);
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(four), spread);
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(v, bits), bits);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + x),
                            _mm256_blendv_epi8(paper, ink, set));
    }
    return x;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <InkBytes Ink>
void PackRowAs(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t width,
               std::uint8_t *packed) {
    std::int64_t x = 0;
#ifdef REVERSE_VIDEO_PYTHON_X86
    if (step == 1) {
        x = HasAvx2() ? PackAvx2<Ink>(pixels, width, packed) : 0;
        x += PackSse2<Ink>(pixels + x, width - x, packed + x / 8);
    }
#endif
    PackTail<Ink>(pixels, step, x, width, packed);
}

}  // namespace

void PackRow(const std::uint8_t *pixels, std::ptrdiff_t step, std::int64_t width, InkBytes ink,
             std::uint8_t *packed) {
    if (ink == InkBytes::Zero) {
        PackRowAs<InkBytes::Zero>(pixels, step, width, packed);
    } else {
        PackRowAs<InkBytes::NonZero>(pixels, step, width, packed);
    }
}

void UnpackRow(const std::uint8_t *packed, std::int64_t width, std::uint8_t inkValue,
               std::uint8_t paperValue, std::uint8_t *pixels) {
    std::int64_t x = 0;
#ifdef REVERSE_VIDEO_PYTHON_X86
    x = HasAvx2() ? UnpackAvx2(packed, width, inkValue, paperValue, pixels) : 0;
    x += UnpackSse2(packed + x / 8, width - x, inkValue, paperValue, pixels + x);
#endif
    UnpackTail(packed, x, width, inkValue, paperValue, pixels);
}

}  // namespace reverse_video_python
