// SPDX-License-Identifier: BSD-2-Clause
// row_bitmap.cpp - whole-row copies between packed bitmaps.
//
// Both copies cover exactly bytes 0 to RowBytes(width) - 1 of each row:
// the bytes that hold pixels. Bytes beyond them, in the caller's page or
// in the library's own longer rows, are never read or written.
#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"

#include <bit>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace reverse {

namespace {

// The bits of pixels first & 7 to 7 of a byte, and of pixels 0 to last & 7.
inline uint8_t FromPixel(int32_t first) {
    return static_cast<uint8_t>(0xFFu >> (first & 7));
}
inline uint8_t ToPixel(int32_t last) {
    return static_cast<uint8_t>(0xFFu << (7 - (last & 7)));
}

// Pixels first to last of row, worked by op: op(bytes, mask) gives the
// new value of the bytes (a uint64_t or a WordLanes in memory order) where
// mask marks, in the same order, the pixels of the range among them. A
// range within eight bytes is worked a byte at a time. A longer one is
// worked as its first eight bytes under a mask, the whole bytes after
// them sixteen at a time and then in smaller pieces, and its last byte
// under a mask; every byte of the range is worked once and no byte
// outside it is read or written.
template <typename Op>
inline void WorkPixelRange(uint8_t *row, int32_t first, int32_t last, Op op) {
    const int32_t firstByte = first >> 3;
    const int32_t lastByte = last >> 3;
    if (lastByte - firstByte < kWordBytes) {
        if (firstByte == lastByte) {
            row[firstByte] = static_cast<uint8_t>(
                op(uint64_t{row[firstByte]}, uint64_t{FromPixel(first)} & ToPixel(last)));
            return;
        }
        row[firstByte] =
            static_cast<uint8_t>(op(uint64_t{row[firstByte]}, uint64_t{FromPixel(first)}));
        for (int32_t i = firstByte + 1; i < lastByte; ++i)
            row[i] = static_cast<uint8_t>(op(uint64_t{row[i]}, uint64_t{0xFF}));
        row[lastByte] =
            static_cast<uint8_t>(op(uint64_t{row[lastByte]}, uint64_t{ToPixel(last)}));
        return;
    }
    uint64_t head = 0;
    std::memcpy(&head, row + firstByte, kWordBytes);
    head = op(head, SwapToPixelOrder(~0ull >> (first & 7)));
    std::memcpy(row + firstByte, &head, kWordBytes);
    int32_t at = firstByte + kWordBytes;
    constexpr int32_t kChunk = static_cast<int32_t>(sizeof(WordLanes));
    for (; at + kChunk <= lastByte; at += kChunk) {
        WordLanes chunk;
        std::memcpy(&chunk, row + at, sizeof chunk);
        chunk = op(chunk, ~MakeLanes(0, 0));
        std::memcpy(row + at, &chunk, sizeof chunk);
    }
    // The 0 to 15 whole bytes left before the last one are worked in
    // pieces of 8, 4, 2 and 1 bytes, none of them loaded over bytes just
    // stored: a load that overlaps a store still in flight waits for it.
    auto workBytes = [&](int32_t bytes) {
        if (lastByte - at < bytes) return;
        uint64_t word = 0;
        std::memcpy(&word, row + at, static_cast<size_t>(bytes));
        word = op(word, ~0ull);
        std::memcpy(row + at, &word, static_cast<size_t>(bytes));
        at += bytes;
    };
    workBytes(8);
    workBytes(4);
    workBytes(2);
    workBytes(1);
    row[lastByte] = static_cast<uint8_t>(op(uint64_t{row[lastByte]}, uint64_t{ToPixel(last)}));
}

}  // namespace

/*
 * ClearPixelRange, FlipPixelRange
 *
 *   Input:  row: one row of a bitmap; first, last: 0 <= first <= last and
 *           last below the row's width
 *   Result: the pixels first to last are cleared or flipped
 *   Notes:  the partial bytes at both ends are worked under a mask, the
 *           bytes between them sixteen and eight at a time through memcpy.
 */
void ClearPixelRange(uint8_t *row, int32_t first, int32_t last) {
    WorkPixelRange(row, first, last, [](auto bytes, auto mask) { return bytes & ~mask; });
}

void FlipPixelRange(uint8_t *row, int32_t first, int32_t last) {
    WorkPixelRange(row, first, last, [](auto bytes, auto mask) { return bytes ^ mask; });
}

namespace {

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define REVERSE_POPCNT_DISPATCH 1
#define REVERSE_INLINE_INTO_TARGET __attribute__((always_inline)) inline
#else
#define REVERSE_INLINE_INTO_TARGET inline
#endif

// The clear pixels of bytes firstByte to lastByte of rows top to bottom,
// less those before pixel `first` in the first byte and after pixel `last`
// in the last; Pop counts the set bits of a word. The whole words of each
// row are loaded eight bytes at a time, into two sums so that the adds do
// not wait on each other. The at most seven bytes after them are read as
// the range's last eight bytes, those already counted masked off, or one
// at a time in a range shorter than a word; no byte outside the range is
// read.
template <typename Pop>
REVERSE_INLINE_INTO_TARGET int64_t ClearInRows(uint8_t *const *rows, int32_t top, int32_t bottom,
                                               int32_t first, int32_t last, Pop pop) {
    const int32_t firstByte = first >> 3;
    const int32_t bytes = (last >> 3) - firstByte + 1;
    const int32_t words = bytes / 8;
    const int32_t rest = bytes - words * 8;
    // The bytes of the last eight that follow the whole words: the last
    // `rest` in memory order.
    const uint64_t restBytes =
        rest == 0 ? 0
        : std::endian::native == std::endian::little ? ~0ull << (8 * (8 - rest))
                                                      : ~0ull >> (8 * (8 - rest));
    const uint32_t beforeFirst = static_cast<uint8_t>(~FromPixel(first));
    const uint32_t afterLast = static_cast<uint8_t>(~ToPixel(last));
    int64_t count = 0;
    int64_t otherCount = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t *row = rows[y] + firstByte;
        int32_t i = 0;
        for (; i + 1 < words; i += 2) {
            uint64_t word = 0;
            uint64_t next = 0;
            std::memcpy(&word, row + i * 8, 8);
            std::memcpy(&next, row + i * 8 + 8, 8);
            count += pop(~word);
            otherCount += pop(~next);
        }
        if (i < words) {
            uint64_t word = 0;
            std::memcpy(&word, row + i * 8, 8);
            count += pop(~word);
        }
        uint64_t tail = 0;
        if (words > 0) {
            std::memcpy(&tail, row + bytes - 8, 8);
            tail = ~tail & restBytes;
        } else {
            for (int32_t k = 0; k < bytes; ++k) tail = (tail << 8) | static_cast<uint8_t>(~row[k]);
        }
        const uint32_t outside = ((~static_cast<uint32_t>(row[0]) & beforeFirst) << 8) |
                                 (~static_cast<uint32_t>(row[bytes - 1]) & afterLast);
        count += pop(tail) - pop(outside);
    }
    return count + otherCount;
}

// x86-64 processors without the POPCNT instruction are rare but exist, so
// it is used only after a run-time check; elsewhere the standard count
// serves.
#ifdef REVERSE_POPCNT_DISPATCH
__attribute__((target("popcnt"))) int64_t ClearInRowsPopcnt(uint8_t *const *rows, int32_t top,
                                                             int32_t bottom, int32_t first,
                                                             int32_t last) {
    return ClearInRows(rows, top, bottom, first, last,
                       [](uint64_t word) -> int64_t { return __builtin_popcountll(word); });
}

// The clear pixels of each byte of v (0 to 8), looked up a nibble at a
// time with a byte shuffle.
__attribute__((target("avx2"))) inline __m256i ClearBytes32(__m256i v) {
    const __m256i clearInNibble = _mm256_setr_epi8(4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0,
                                                   4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(v, lowNibbles);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
    return _mm256_add_epi8(_mm256_shuffle_epi8(clearInNibble, low),
                           _mm256_shuffle_epi8(clearInNibble, high));
}

// Byte counts summed into four 64-bit lanes, each of eight bytes.
__attribute__((target("avx2"))) inline __m256i AddBytes(__m256i sums, __m256i bytes) {
    return _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t *at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

// With AVX2, a range of at least 32 bytes is counted 32 bytes at a time,
// the bytes' counts summed into four 64-bit lanes. A row's first vector
// has the pixels before `first` set beforehand, so that they count as
// ink; its last vector ends at the range's last byte, overlapping the one
// before it, and has the bytes already counted and the pixels after
// `last` set in the same way. The sums run over all the rows and are
// added up once: a box's rows are a block's width, a few vectors, and
// adding up the lanes and taking off the end bytes' outside pixels row by
// row cost about as much as counting the row's whole bytes. No byte
// outside the range is read.
__attribute__((target("avx2"))) int64_t ClearInWideRowsAvx2(uint8_t *const *rows, int32_t top,
                                                            int32_t bottom, int32_t first,
                                                            int32_t last) {
    constexpr int32_t kVector = 32;
    const int32_t firstByte = first >> 3;
    const int32_t bytes = (last >> 3) - firstByte + 1;
    // The vectors before the last: the first one and whole ones after it,
    // up to where the last vector begins or just past that; `counted`
    // bytes in all (none when the range is a single vector).
    const int32_t counted = bytes == kVector ? 0 : (bytes - 1) / kVector * kVector;
    alignas(32) uint8_t headFill[kVector] = {};
    alignas(32) uint8_t tailFill[kVector] = {};
    const int32_t overlap = counted - (bytes - kVector);
    for (int32_t k = 0; k < overlap; ++k) tailFill[k] = 0xFF;
    tailFill[kVector - 1] = static_cast<uint8_t>(~ToPixel(last));
    const auto beforeFirst = static_cast<uint8_t>(~FromPixel(first));
    if (counted == 0)
        tailFill[0] |= beforeFirst;
    else
        headFill[0] = beforeFirst;
    const __m256i head = _mm256_load_si256(reinterpret_cast<const __m256i *>(headFill));
    const __m256i tail = _mm256_load_si256(reinterpret_cast<const __m256i *>(tailFill));

    // A byte counts at most 8 clear pixels a vector, so 31 vectors' counts
    // fit in a byte: a row's first vector, kVectorsPerSum after it and its
    // last one are added up by byte before they are summed into the lanes,
    // and a longer row sums them every kVectorsPerSum vectors.
    constexpr int32_t kVectorsPerSum = 29;
    __m256i sums = _mm256_setzero_si256();
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t *row = rows[y] + firstByte;
        __m256i clear = _mm256_setzero_si256();
        if (counted > 0) {
            clear = ClearBytes32(_mm256_or_si256(Load32(row), head));
            int32_t i = kVector;
            while (i < counted) {
                const int32_t stop =
                    counted - i > kVectorsPerSum * kVector ? i + kVectorsPerSum * kVector : counted;
                for (; i < stop; i += kVector)
                    clear = _mm256_add_epi8(clear, ClearBytes32(Load32(row + i)));
                if (i < counted) {
                    sums = AddBytes(sums, clear);
                    clear = _mm256_setzero_si256();
                }
            }
        }
        const __m256i end = _mm256_or_si256(Load32(row + bytes - kVector), tail);
        sums = AddBytes(sums, _mm256_add_epi8(clear, ClearBytes32(end)));
    }
    const __m128i pairs =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1);
}

// Ranges shorter than a vector are counted a word at a time with POPCNT.
__attribute__((target("popcnt,avx2"))) int64_t ClearInRowsAvx2(uint8_t *const *rows,
                                                                int32_t top, int32_t bottom,
                                                                int32_t first, int32_t last) {
    if ((last >> 3) - (first >> 3) + 1 >= 32)
        return ClearInWideRowsAvx2(rows, top, bottom, first, last);
    return ClearInRows(rows, top, bottom, first, last,
                       [](uint64_t word) -> int64_t { return __builtin_popcountll(word); });
}
#endif

}  // namespace

/*
 * CountClearPixels, CountClearPixelsUsing
 *
 *   Input:  rows: a bitmap's row table; top, bottom: 0 <= top <= bottom
 *           below its height; first, last: 0 <= first <= last below its
 *           width; mayUseAvx2: whether AVX2 may be used
 *   Result: the number of clear pixels in columns first to last of rows
 *           top to bottom
 *   Notes:  with AVX2, a range of 32 bytes or more is counted 32 bytes at
 *           a time, the pixels outside it in its two end bytes set before
 *           they are counted; otherwise each row's bytes of the range are
 *           counted whole eight at a time, and the pixels of its two end
 *           bytes that lie outside the range are taken off again. The
 *           checks for AVX2 and POPCNT are made once for the whole area.
 */
int64_t CountClearPixelsUsing(uint8_t *const *rows, int32_t top, int32_t bottom, int32_t first,
                              int32_t last, bool mayUseAvx2) {
#ifdef REVERSE_POPCNT_DISPATCH
    if (mayUseAvx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return ClearInRowsAvx2(rows, top, bottom, first, last);
    if (__builtin_cpu_supports("popcnt")) return ClearInRowsPopcnt(rows, top, bottom, first, last);
#endif
    (void)mayUseAvx2;
    return ClearInRows(rows, top, bottom, first, last,
                       [](uint64_t word) -> int64_t { return std::popcount(word); });
}

int64_t CountClearPixels(uint8_t *const *rows, int32_t top, int32_t bottom, int32_t first,
                         int32_t last) {
    return CountClearPixelsUsing(rows, top, bottom, first, last, true);
}

namespace {

// The complement copy a chunk at a time, through memcpy, since rows may
// be unaligned. The complement of a byte does not depend on its
// neighbours, so a row that ends part way through a chunk ends with a
// chunk that overlaps the one before it, its shared bytes written twice
// with the same values; a row shorter than a chunk goes a byte at a time.
template <typename Chunk>
inline __attribute__((always_inline)) void ComplementRowsWith(uint8_t *const *target,
                                                              const uint8_t *const *source,
                                                              int32_t width, int32_t height) {
    const int32_t bytes = RowBytes(width);
    constexpr auto kChunk = static_cast<int32_t>(sizeof(Chunk));
    const int32_t wholeChunks = bytes / kChunk;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t i = 0; i < wholeChunks * kChunk; i += kChunk) {
            Chunk chunk;
            std::memcpy(&chunk, source[y] + i, sizeof chunk);
            chunk = ~chunk;
            std::memcpy(target[y] + i, &chunk, sizeof chunk);
        }
        if (wholeChunks > 0 && wholeChunks * kChunk < bytes) {
            Chunk chunk;
            std::memcpy(&chunk, source[y] + bytes - kChunk, sizeof chunk);
            chunk = ~chunk;
            std::memcpy(target[y] + bytes - kChunk, &chunk, sizeof chunk);
        } else {
            for (int32_t i = wholeChunks * kChunk; i < bytes; ++i)
                target[y][i] = static_cast<uint8_t>(~source[y][i]);
        }
    }
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define REVERSE_COPY_AVX2 1
// Rows of 32 bytes or more go 32 bytes at a time where the processor has
// AVX2 (checked at run time): half the loads and stores of 16-byte chunks.
// The mask's rows are aligned to 16 bytes only, so every second 32-byte
// store from a row's start would span two cache lines; instead a row's
// first 32 bytes are stored as they fall, and the chunks after them from
// the first 32-byte boundary of the target row on, the last one again
// ending at the row's end.
typedef uint8_t WideChunk __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void ComplementRowsAvx2(uint8_t *const *target,
                                                        const uint8_t *const *source,
                                                        int32_t width, int32_t height) {
    constexpr int32_t kChunk = 32;
    const int32_t bytes = RowBytes(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *from = source[y];
        uint8_t *to = target[y];
        const auto complementChunk = [&](int32_t at) {
            WideChunk chunk;
            std::memcpy(&chunk, from + at, sizeof chunk);
            chunk = ~chunk;
            std::memcpy(to + at, &chunk, sizeof chunk);
        };
        complementChunk(0);
        int32_t at = kChunk - static_cast<int32_t>(reinterpret_cast<uintptr_t>(to) % kChunk);
        for (; at + kChunk <= bytes; at += kChunk) complementChunk(at);
        if (at < bytes) complementChunk(bytes - kChunk);
    }
}
#endif

}  // namespace

/*
 * ComplementCopyRows
 *
 *   Input:  target, source: row tables of two bitmaps of width x height
 *   Result: every pixel byte of target is the bitwise NOT of source's
 *   Notes:  builds the working mask from the page, so that in the mask a
 *           set bit is paper. The spare bits of the last byte are copied
 *           complemented too; no stage reads them. Works 16 or 32 bytes
 *           at a time, reading and writing only the pixel bytes. A target
 *           row must not share bytes with a source row.
 */
void ComplementCopyRowsUsing(uint8_t *const *target, const uint8_t *const *source,
                             int32_t width, int32_t height, bool mayUseAvx2) {
#ifdef REVERSE_COPY_AVX2
    if (mayUseAvx2 && RowBytes(width) >= 32 && __builtin_cpu_supports("avx2")) {
        ComplementRowsAvx2(target, source, width, height);
        return;
    }
#endif
    (void)mayUseAvx2;
    ComplementRowsWith<WordLanes>(target, source, width, height);
}

void ComplementCopyRows(uint8_t *const *target, const uint8_t *const *source,
                        int32_t width, int32_t height) {
    ComplementCopyRowsUsing(target, source, width, height, true);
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
