// SPDX-License-Identifier: BSD-2-Clause
// row_words.h - a row's pixels 64 at a time.
//
// The whole-word stages load up to eight bytes of a row into a 64-bit word
// in pixel order: the word's most significant bit is the first of its
// pixels, so a shift left by k brings pixel x + k to the place of pixel x,
// and a shift right by k brings pixel x - k there. Rows are reached only
// through their pointers and need not be aligned, so every load and store
// goes through memcpy, and a row's last word covers only the bytes that
// the row holds: no byte at or beyond RowBytes is ever read or written.
#ifndef REVERSE_BITMAP_ROW_WORDS_H
#define REVERSE_BITMAP_ROW_WORDS_H

#include <bit>
#include <cstdint>
#include <cstring>

namespace reverse {

inline constexpr int32_t kWordPixels = 64;
inline constexpr int32_t kWordBytes = 8;

// The number of 64-bit words that hold a row of the given pixel bytes.
inline int32_t RowWords(int32_t rowBytes) {
    return rowBytes / kWordBytes + (rowBytes % kWordBytes != 0 ? 1 : 0);
}

// Exchanges memory order and pixel order: the first byte in memory holds
// the first eight pixels, which belong in the word's most significant byte.
inline uint64_t SwapToPixelOrder(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        return word;
    } else {
#if defined(__wasm_simd128__)
        // WebAssembly has no byte swap (a 64-bit one takes some twenty
        // instructions), but SIMD has a byte shuffle.
        typedef uint8_t Bytes __attribute__((vector_size(16)));
        typedef uint64_t Words __attribute__((vector_size(16)));
        const Bytes bytes = (Bytes)(Words{word, 0});
        return ((Words)__builtin_shufflevector(bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11,
                                               12, 13, 14, 15))[0];
#elif defined(__GNUC__) || defined(__clang__)
        return __builtin_bswap64(word);
#else
        word = ((word & 0x00FF00FF00FF00FFull) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFull);
        word = ((word & 0x0000FFFF0000FFFFull) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFull);
        return (word << 32) | (word >> 32);
#endif
    }
}

// The bytes of word index `word` of a row of rowBytes bytes: 8, or fewer
// for a short last word.
inline int32_t WordByteCount(int32_t rowBytes, int32_t word) {
    const int32_t rest = rowBytes - word * kWordBytes;
    return rest < kWordBytes ? rest : kWordBytes;
}

// Bytes first to first + count - 1 of row (count 1 to 8) in pixel order;
// the pixels of bytes not loaded read as 0.
inline uint64_t LoadPixelWord(const uint8_t *row, int32_t first, int32_t count) {
    uint64_t word = 0;
    if (count == kWordBytes) {
        std::memcpy(&word, row + first, kWordBytes);  // the common case, inlined
    } else {
        std::memcpy(&word, row + first, static_cast<size_t>(count));
    }
    return SwapToPixelOrder(word);
}

// Stores the first count bytes (1 to 8) of a pixel-order word at row + first.
inline void StorePixelWord(uint8_t *row, int32_t first, int32_t count, uint64_t pixels) {
    const uint64_t word = SwapToPixelOrder(pixels);
    if (count == kWordBytes) {
        std::memcpy(row + first, &word, kWordBytes);
    } else {
        std::memcpy(row + first, &word, static_cast<size_t>(count));
    }
}

// The pixel-order mask of the pixels of word index `word` that lie inside
// a row of width pixels: all 64 for a full word, the leading ones of the
// last word otherwise (none past the row's end).
inline uint64_t InsidePixels(int32_t width, int32_t word) {
    const int32_t inside = width - word * kWordPixels;
    if (inside >= kWordPixels) return ~0ull;
    if (inside <= 0) return 0;
    return ~0ull << (kWordPixels - inside);
}

// The word whose pixel x is pixel x + shift of the pair (high, low), where
// low holds the 64 pixels that follow high's; 0 < shift < 64.
inline uint64_t PixelsAhead(uint64_t high, uint64_t low, int shift) {
    return (high << shift) | (low >> (kWordPixels - shift));
}

// The word whose pixel x is pixel x - shift of the pair (previous, current),
// where previous holds the 64 pixels before current's; 0 < shift < 64.
inline uint64_t PixelsBehind(uint64_t previous, uint64_t current, int shift) {
    return (current >> shift) | (previous << (kWordPixels - shift));
}

// Asks for the bytes at address to be brought into the cache: the column
// passes read a little of every row, at addresses that the processor
// cannot foresee. Does nothing where the compiler offers no such hint.
inline void PrefetchBytes(const uint8_t *address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace reverse

#endif
