// row_bitmap.cpp - whole-row copies between packed bitmaps.
//
// Both copies cover exactly bytes 0 to RowBytes(width) - 1 of each row:
// the bytes that hold pixels. Bytes beyond them, in the caller's page or
// in the library's own longer rows, are never read or written.
#include "bitmap/row_bitmap.h"
#include "bitmap/word_lanes.h"

#include <bit>
#include <cstring>

namespace reverse {

namespace {

// The bits of pixels first & 7 to 7 of a byte, and of pixels 0 to last & 7.
inline uint8_t FromPixel(int32_t first) {
    return static_cast<uint8_t>(0xFFu >> (first & 7));
}
inline uint8_t ToPixel(int32_t last) {
    return static_cast<uint8_t>(0xFFu << (7 - (last & 7)));
}

}  // namespace

/*
 * ClearPixelRange, FlipPixelRange, CountClearPixels
 *
 *   Input:  row: one row of a bitmap; first, last: 0 <= first <= last and
 *           last below the row's width
 *   Result: the pixels first to last are cleared or flipped; or the number
 *           of them that are clear
 *   Notes:  the partial bytes at both ends are worked under a mask, the
 *           bytes between them eight at a time through memcpy.
 */
void ClearPixelRange(uint8_t *row, int32_t first, int32_t last) {
    const int32_t firstByte = first >> 3;
    const int32_t lastByte = last >> 3;
    if (firstByte == lastByte) {
        row[firstByte] = static_cast<uint8_t>(row[firstByte] & ~(FromPixel(first) & ToPixel(last)));
        return;
    }
    row[firstByte] = static_cast<uint8_t>(row[firstByte] & ~FromPixel(first));
    std::memset(row + firstByte + 1, 0, static_cast<size_t>(lastByte - firstByte - 1));
    row[lastByte] = static_cast<uint8_t>(row[lastByte] & ~ToPixel(last));
}

void FlipPixelRange(uint8_t *row, int32_t first, int32_t last) {
    const int32_t firstByte = first >> 3;
    const int32_t lastByte = last >> 3;
    if (firstByte == lastByte) {
        row[firstByte] = static_cast<uint8_t>(row[firstByte] ^ (FromPixel(first) & ToPixel(last)));
        return;
    }
    row[firstByte] = static_cast<uint8_t>(row[firstByte] ^ FromPixel(first));
    int32_t i = firstByte + 1;
    for (; i + 8 <= lastByte; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, row + i, 8);
        word = ~word;
        std::memcpy(row + i, &word, 8);
    }
    for (; i < lastByte; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    row[lastByte] = static_cast<uint8_t>(row[lastByte] ^ ToPixel(last));
}

namespace {

// The clear pixels of `words` whole words from bytes. x86-64 processors
// without the POPCNT instruction are rare but exist, so it is used only
// after a run-time check; elsewhere the standard count serves.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
__attribute__((target("popcnt"))) int64_t CountClearWordsPopcnt(const uint8_t *bytes,
                                                                 int32_t words) {
    int64_t count = 0;
    for (int32_t i = 0; i < words; ++i) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i * 8, 8);
        count += __builtin_popcountll(~word);
    }
    return count;
}
#endif

int64_t CountClearWords(const uint8_t *bytes, int32_t words) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    if (__builtin_cpu_supports("popcnt")) return CountClearWordsPopcnt(bytes, words);
#endif
    int64_t count = 0;
    for (int32_t i = 0; i < words; ++i) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i * 8, 8);
        count += std::popcount(~word);
    }
    return count;
}

}  // namespace

int64_t CountClearPixels(const uint8_t *row, int32_t first, int32_t last) {
    const int32_t firstByte = first >> 3;
    const int32_t lastByte = last >> 3;
    // The partial bytes at both ends and the bytes after the whole words
    // (at most 7) are gathered into two words, with every pixel outside
    // the range set, and counted with the whole words.
    uint8_t edges[16];
    std::memset(edges, 0xFF, sizeof edges);
    if (firstByte == lastByte) {
        edges[0] = static_cast<uint8_t>(row[firstByte] | ~(FromPixel(first) & ToPixel(last)));
        return CountClearWords(edges, 1);
    }
    edges[0] = static_cast<uint8_t>(row[firstByte] | ~FromPixel(first));
    edges[1] = static_cast<uint8_t>(row[lastByte] | ~ToPixel(last));
    const int32_t words = (lastByte - firstByte - 1) / 8;
    const int32_t rest = lastByte - (firstByte + 1 + words * 8);
    std::memcpy(edges + 2, row + firstByte + 1 + words * 8, static_cast<size_t>(rest));
    return CountClearWords(row + firstByte + 1, words) + CountClearWords(edges, rest <= 6 ? 1 : 2);
}

/*
 * ComplementCopyRows
 *
 *   Input:  target, source: row tables of two bitmaps of width x height
 *   Result: every pixel byte of target is the bitwise NOT of source's
 *   Notes:  builds the working mask from the page, so that in the mask a
 *           set bit is paper. The spare bits of the last byte are copied
 *           complemented too; no stage reads them. Works sixteen bytes at
 *           a time, reading and writing only the pixel bytes.
 */
void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height) {
    const int32_t bytes = RowBytes(width);
    constexpr int32_t kChunk = static_cast<int32_t>(sizeof(WordLanes));
    const int32_t wholeChunks = bytes / kChunk;
    for (int32_t y = 0; y < height; ++y) {
        // Sixteen bytes at a time through memcpy, since rows may be
        // unaligned; the complement of a byte does not depend on its
        // neighbours.
        for (int32_t i = 0; i < wholeChunks * kChunk; i += kChunk) {
            WordLanes chunk;
            std::memcpy(&chunk, source[y] + i, sizeof chunk);
            chunk = ~chunk;
            std::memcpy(target[y] + i, &chunk, sizeof chunk);
        }
        for (int32_t i = wholeChunks * kChunk; i < bytes; ++i)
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
