// SPDX-License-Identifier: BSD-2-Clause
// extract_edges.cpp - hollows every clear area of the mask to its rim.
//
// After closing, the clear pixels of the mask are the thick ink areas.
// A clear pixel stays clear when it touches a set pixel in any of the
// eight directions or lies on the image's border; every other clear pixel
// is set. The result is a map of one-pixel outlines for the seed search
// and the trace.
//
// Both steps of the test are bitwise: the three rows are ORed (a pixel is
// "covered" when it or the pixel above or below it is set), then a pixel
// is set when neither it nor its left or right neighbour is covered. The
// rows are worked 16 bytes at a time with SSE2 where it exists, and 64
// pixels at a time for the rest of the row and elsewhere.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// The bits of the last pixel byte that lie past the width (0 when the
// width is a multiple of 8).
inline uint8_t SpareBits(int32_t width) {
    return static_cast<uint8_t>(width % 8 == 0 ? 0u : 0xFFu >> (width % 8));
}

// Word index `word` of a row of rowBytes bytes in pixel order, the pixels
// of bytes past the row's end read as 0. A short last word of a row of at
// least eight bytes is read as the row's last eight bytes at once and
// shifted into place: gathering its bytes one by one through memory would
// make the processor wait for those stores before the word can be read.
inline uint64_t LoadRowWord(const uint8_t *row, int32_t rowBytes, int32_t word) {
    const int32_t first = word * kWordBytes;
    const int32_t count = WordByteCount(rowBytes, word);
    if (count == kWordBytes) return LoadPixelWord(row, first, kWordBytes);
    if (rowBytes >= kWordBytes)
        return LoadPixelWord(row, rowBytes - kWordBytes, kWordBytes) << (8 * (kWordBytes - count));
    uint64_t pixels = 0;
    for (int32_t i = 0; i < count; ++i)
        pixels |= static_cast<uint64_t>(row[first + i]) << (8 * (kWordBytes - 1 - i));
    return pixels;
}

// Word `word` of a row and its covered pixels: those set in the row or
// in the row above or below it, and those past the width.
struct CoveredWord {
    uint64_t own;
    uint64_t covered;
};

inline CoveredWord LoadCovered(const uint8_t *above, const uint8_t *own, const uint8_t *below,
                               int32_t width, int32_t word) {
    const int32_t rowBytes = RowBytes(width);
    const uint64_t pixels = LoadRowWord(own, rowBytes, word);
    return {pixels, pixels | LoadRowWord(above, rowBytes, word) | LoadRowWord(below, rowBytes, word) |
                        ~InsidePixels(width, word)};
}

// One inner row (it has rows above and below), 64 pixels at a time,
// written over the mask's row in place after its unchanged bytes have
// been kept in saved for the next row. Each word is read before the one
// in front of it is written. A short last word goes to saved as the row's
// last eight bytes, when it has that many, so that the next row can read
// them back at once.
void ErodeWords(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    if (words == 0) return;
    const uint64_t ownEnd =
        rowBytes >= kWordBytes ? LoadPixelWord(own, rowBytes - kWordBytes, kWordBytes) : 0;
    uint64_t previous = 1;  // left of the image every pixel counts as set
    CoveredWord current = LoadCovered(above, own, below, width, 0);
    for (int32_t word = 0; word < words; ++word) {
        // Past the row's end every pixel counts as set.
        const CoveredWord next = word + 1 < words ? LoadCovered(above, own, below, width, word + 1)
                                                  : CoveredWord{0, ~0ull};
        const int32_t first = word * kWordBytes;
        const int32_t count = WordByteCount(rowBytes, word);
        if (count == kWordBytes || rowBytes < kWordBytes)
            StorePixelWord(saved, first, count, current.own);
        else
            StorePixelWord(saved, rowBytes - kWordBytes, kWordBytes, ownEnd);
        const uint64_t inner = ~(current.covered | PixelsAhead(current.covered, next.covered, 1) |
                                 PixelsBehind(previous, current.covered, 1));
        if (inner != 0) StorePixelWord(own, first, count, current.own | inner);
        previous = current.covered;
        current = next;
    }
}

#if defined(__SSE2__)

inline __m128i LoadBytes16(const uint8_t *bytes) {
    __m128i v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline void StoreBytes16(uint8_t *bytes, __m128i v) {
    std::memcpy(bytes, &v, sizeof v);
}

// One 16-byte block of an inner row at byte first: ownBytes, the row's
// bytes as they were, go to saved, and the row's bytes are rewritten
// unless every pixel is covered. previous and next hold the covered bytes
// before and after the block (only the last byte of previous and the
// first of next count). The step works in memory order: within a byte the
// first pixel is the most significant bit, so the pixel after a pixel is
// one bit lower in the same byte or the top bit of the next byte.
inline void ErodeBlock(uint8_t *own, uint8_t *saved, int32_t first, __m128i ownBytes,
                       __m128i previous, __m128i covered, __m128i next) {
    const __m128i allSet = _mm_set1_epi8(-1);
    const __m128i topBits = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i bottomBits = _mm_set1_epi8(0x01);
    StoreBytes16(saved + first, ownBytes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(covered, allSet)) == 0xFFFF) return;
    // Byte i of following is covered byte i + 1, of preceding byte i - 1.
    const __m128i following = _mm_or_si128(_mm_srli_si128(covered, 1), _mm_slli_si128(next, 15));
    const __m128i preceding = _mm_or_si128(_mm_slli_si128(covered, 1), _mm_srli_si128(previous, 15));
    // The 16-bit shifts move bits across byte boundaries; the masks keep
    // only the bits that stay in their byte.
    const __m128i ahead = _mm_or_si128(_mm_andnot_si128(bottomBits, _mm_slli_epi16(covered, 1)),
                                       _mm_and_si128(bottomBits, _mm_srli_epi16(following, 7)));
    const __m128i behind = _mm_or_si128(_mm_andnot_si128(topBits, _mm_srli_epi16(covered, 1)),
                                        _mm_and_si128(topBits, _mm_slli_epi16(preceding, 7)));
    const __m128i inner =
        _mm_andnot_si128(_mm_or_si128(covered, _mm_or_si128(ahead, behind)), allSet);
    StoreBytes16(own + first, _mm_or_si128(ownBytes, inner));
}

// Works `blocks` 16-byte blocks of an inner row from byte 0, which hold
// no spare bits; nextByte is the covered byte after them.
void ErodeBlocks(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                 int32_t blocks, uint8_t nextByte) {
    constexpr int32_t kBlockBytes = 16;
    __m128i previous = _mm_set1_epi8(-1);  // left of the image every pixel counts as set
    __m128i ownBytes = LoadBytes16(own);
    __m128i covered = _mm_or_si128(_mm_or_si128(LoadBytes16(above), ownBytes), LoadBytes16(below));
    for (int32_t block = 0; block + 1 < blocks; ++block) {
        const int32_t first = block * kBlockBytes;
        const int32_t after = first + kBlockBytes;
        // Read before this block is written, which leaves them untouched.
        const __m128i nextOwn = LoadBytes16(own + after);
        const __m128i next = _mm_or_si128(_mm_or_si128(LoadBytes16(above + after), nextOwn),
                                          LoadBytes16(below + after));
        ErodeBlock(own, saved, first, ownBytes, previous, covered, next);
        previous = covered;
        covered = next;
        ownBytes = nextOwn;
    }
    ErodeBlock(own, saved, (blocks - 1) * kBlockBytes, ownBytes, previous, covered,
               _mm_cvtsi32_si128(nextByte));
}

#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__SSE2__)
#define REVERSE_EDGES_AVX2 1

__attribute__((target("avx2"))) inline __m256i LoadBytes32(const uint8_t *bytes) {
    __m256i v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

__attribute__((target("avx2"))) inline void StoreBytes32(uint8_t *bytes, __m256i v) {
    std::memcpy(bytes, &v, sizeof v);
}

// The covered pixels of the 32 bytes at byte `at` of the three rows (set
// in the row or in the row above or below it); *ownBytes receives the
// row's own bytes.
__attribute__((target("avx2"))) inline __m256i LoadCovered32(const uint8_t *above,
                                                             const uint8_t *own,
                                                             const uint8_t *below, int32_t at,
                                                             __m256i *ownBytes) {
    *ownBytes = LoadBytes32(own + at);
    return _mm256_or_si256(_mm256_or_si256(LoadBytes32(above + at), *ownBytes),
                           LoadBytes32(below + at));
}

// One 32-byte block of an inner row at byte first that holds a pixel not
// covered, rewritten as ErodeBlock does for 16 bytes. The byte shifts of
// AVX2 stay within 16-byte lanes, so the bytes that cross the middle of
// a block are brought over by a lane permute first.
__attribute__((target("avx2"))) inline void ErodePair(uint8_t *own, int32_t first,
                                                      __m256i ownBytes, __m256i previous,
                                                      __m256i covered, __m256i next) {
    const __m256i allSet = _mm256_set1_epi8(-1);
    const __m256i topBits = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i bottomBits = _mm256_set1_epi8(0x01);
    const __m256i following =
        _mm256_alignr_epi8(_mm256_permute2x128_si256(covered, next, 0x21), covered, 1);
    const __m256i preceding =
        _mm256_alignr_epi8(covered, _mm256_permute2x128_si256(previous, covered, 0x21), 15);
    const __m256i ahead =
        _mm256_or_si256(_mm256_andnot_si256(bottomBits, _mm256_slli_epi16(covered, 1)),
                        _mm256_and_si256(bottomBits, _mm256_srli_epi16(following, 7)));
    const __m256i behind =
        _mm256_or_si256(_mm256_andnot_si256(topBits, _mm256_srli_epi16(covered, 1)),
                        _mm256_and_si256(topBits, _mm256_slli_epi16(preceding, 7)));
    const __m256i inner =
        _mm256_andnot_si256(_mm256_or_si256(covered, _mm256_or_si256(ahead, behind)), allSet);
    StoreBytes32(own + first, _mm256_or_si256(ownBytes, inner));
}

// The blocks of ErodeBlocks 32 bytes at a time, for processors with AVX2
// (checked at run time): from byte 0, `pairs` pairs of 16-byte blocks (at
// least one); nextByte is the covered byte after them. As in ErodeBlocks,
// each block's three rows are read one step ahead, before the block
// before it is written, and its covered bytes serve as that block's next.
// Gathering just the next block's first byte from the three rows, inside
// the test for a pixel not covered, measured slower.
__attribute__((target("avx2"))) void ErodePairs(const uint8_t *above, uint8_t *own,
                                                   const uint8_t *below, uint8_t *saved,
                                                   int32_t pairs, uint8_t nextByte) {
    constexpr int32_t kPairBytes = 32;
    const __m256i allSet = _mm256_set1_epi8(-1);
    __m256i previous = allSet;  // left of the image every pixel counts as set
    __m256i ownBytes;
    __m256i covered = LoadCovered32(above, own, below, 0, &ownBytes);
    for (int32_t pair = 0; pair + 1 < pairs; ++pair) {
        const int32_t first = pair * kPairBytes;
        const int32_t after = first + kPairBytes;
        // Read before this block is written, which leaves them untouched.
        __m256i nextOwn;
        const __m256i next = LoadCovered32(above, own, below, after, &nextOwn);
        StoreBytes32(saved + first, ownBytes);
        if (!_mm256_testc_si256(covered, allSet))
            ErodePair(own, first, ownBytes, previous, covered, next);
        previous = covered;
        covered = next;
        ownBytes = nextOwn;
    }
    const int32_t last = (pairs - 1) * kPairBytes;
    StoreBytes32(saved + last, ownBytes);
    if (!_mm256_testc_si256(covered, allSet))
        ErodePair(own, last, ownBytes, previous, covered,
                  _mm256_set1_epi8(static_cast<char>(nextByte)));
}

#endif

#if defined(__SSE2__)

// The covered pixels of byte `index` of three rows, those past the width
// read as set.
inline uint8_t CoveredByte(const uint8_t *above, const uint8_t *own, const uint8_t *below,
                           int32_t width, int32_t index) {
    const uint8_t spare = index == RowBytes(width) - 1 ? SpareBits(width) : 0;
    return static_cast<uint8_t>(above[index] | own[index] | below[index] | spare);
}

// An inner row of at least 16 bytes: its whole 16-byte blocks of bytes
// without spare bits, then, when the row ends otherwise, its last 16
// bytes as one more block that overlaps the others. That block is read,
// with the covered byte before it, before any byte of the row is written,
// so it recomputes the bytes it shares with the others from the same
// values and writes them again unchanged.
void ErodeWideRow(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                  int32_t width) {
    constexpr int32_t kBlockBytes = 16;
    const int32_t rowBytes = RowBytes(width);
    const int32_t blocks = (width / 8) / kBlockBytes;
    const bool endBlock = blocks * kBlockBytes < rowBytes;
    const int32_t end = rowBytes - kBlockBytes;
    __m128i endOwn = _mm_setzero_si128();
    __m128i endCovered = _mm_setzero_si128();
    uint8_t beforeEnd = 0xFF;  // left of the image every pixel counts as set
    uint8_t afterBlocks = 0xFF;  // past the row's end likewise
    if (endBlock) {
        // The spare bits of the row's last byte, byte 15 of the block.
        const __m128i spare =
            _mm_insert_epi16(_mm_setzero_si128(), static_cast<int16_t>(SpareBits(width) << 8), 7);
        endOwn = LoadBytes16(own + end);
        endCovered = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(LoadBytes16(above + end), endOwn), LoadBytes16(below + end)),
            spare);
        if (end > 0) beforeEnd = CoveredByte(above, own, below, width, end - 1);
        afterBlocks = CoveredByte(above, own, below, width, blocks * kBlockBytes);
    }
    if (blocks > 0) ErodeBlocks(above, own, below, saved, blocks, afterBlocks);
    if (endBlock)
        ErodeBlock(own, saved, end, endOwn, _mm_set1_epi8(static_cast<char>(beforeEnd)), endCovered,
                   _mm_set1_epi8(-1));
}

#if defined(REVERSE_EDGES_AVX2)

// ErodeWideRow 32 bytes at a time, for rows of at least 32 bytes on
// processors with AVX2: the whole 32-byte blocks without spare bits, then
// the row's last 32 bytes as one more block that overlaps them, read
// before the row is written.
__attribute__((target("avx2"))) void ErodeWideRowAvx2(const uint8_t *above, uint8_t *own,
                                                      const uint8_t *below, uint8_t *saved,
                                                      int32_t width) {
    constexpr int32_t kPairBytes = 32;
    const int32_t rowBytes = RowBytes(width);
    const int32_t pairs = (width / 8) / kPairBytes;
    const bool endPair = pairs * kPairBytes < rowBytes;
    const int32_t end = rowBytes - kPairBytes;
    __m256i endOwn = _mm256_setzero_si256();
    __m256i endCovered = _mm256_setzero_si256();
    uint8_t beforeEnd = 0xFF;  // left of the image every pixel counts as set
    uint8_t afterPairs = 0xFF;  // past the row's end likewise
    if (endPair) {
        // The spare bits of the row's last byte, byte 31 of the block.
        const __m256i spare = _mm256_insert_epi8(_mm256_setzero_si256(),
                                                 static_cast<char>(SpareBits(width)), 31);
        endCovered = _mm256_or_si256(LoadCovered32(above, own, below, end, &endOwn), spare);
        if (end > 0) beforeEnd = CoveredByte(above, own, below, width, end - 1);
        afterPairs = CoveredByte(above, own, below, width, pairs * kPairBytes);
    }
    if (pairs > 0) ErodePairs(above, own, below, saved, pairs, afterPairs);
    if (endPair) {
        StoreBytes32(saved + end, endOwn);
        if (!_mm256_testc_si256(endCovered, _mm256_set1_epi8(-1)))
            ErodePair(own, end, endOwn, _mm256_set1_epi8(static_cast<char>(beforeEnd)), endCovered,
                      _mm256_set1_epi8(-1));
    }
}

#endif

#endif

// One inner row (it has rows above and below), written over the mask's
// row in place, after its unchanged bytes have been kept in saved for the
// next row. A clear pixel is set when it and its eight neighbours are
// clear. Pixels outside the image count as set, so no pixel of the first
// or last column is ever set.
void ErodeInnerRow(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                   int32_t width, bool useAvx2) {
#if defined(REVERSE_EDGES_AVX2)
    if (useAvx2 && RowBytes(width) >= 32) {
        ErodeWideRowAvx2(above, own, below, saved, width);
        return;
    }
#endif
#if defined(__SSE2__)
    if (RowBytes(width) >= 16) {
        ErodeWideRow(above, own, below, saved, width);
        return;
    }
#endif
    (void)useAvx2;
    ErodeWords(above, own, below, saved, width);
}

// True when every byte of the row's rowBytes bytes is 0xFF: with its
// spare bits set, the row has no clear pixel. Each word or vector is
// tested as it is read, so a row with ink is left at its first; a row's
// last bytes are read as its last whole word or vector, overlapping the
// one before. (The closing has a test of its own that ANDs the whole row
// before it tests: there a row with ink is read in full next anyway, and
// leaving early measured slower; here most rows with ink leave at once.)
bool RowIsAllSetWords(const uint8_t *row, int32_t rowBytes) {
    if (rowBytes < kWordBytes) {
        uint8_t all = 0xFF;
        for (int32_t at = 0; at < rowBytes; ++at) all = static_cast<uint8_t>(all & row[at]);
        return all == 0xFF;
    }
    for (int32_t at = 0; at + kWordBytes <= rowBytes; at += kWordBytes) {
        uint64_t word = 0;
        std::memcpy(&word, row + at, sizeof word);
        if (word != ~0ull) return false;
    }
    uint64_t last = 0;
    std::memcpy(&last, row + rowBytes - kWordBytes, sizeof last);
    return last == ~0ull;
}

#if defined(REVERSE_EDGES_AVX2)
__attribute__((target("avx2"))) bool RowIsAllSetAvx2(const uint8_t *row, int32_t rowBytes) {
    constexpr int32_t kBytes = 32;
    if (rowBytes < kBytes) return RowIsAllSetWords(row, rowBytes);
    const __m256i allSet = _mm256_set1_epi8(-1);
    for (int32_t at = 0; at + kBytes <= rowBytes; at += kBytes)
        if (!_mm256_testc_si256(LoadBytes32(row + at), allSet)) return false;
    return _mm256_testc_si256(LoadBytes32(row + rowBytes - kBytes), allSet) != 0;
}
#endif

bool RowIsAllSet(const uint8_t *row, int32_t rowBytes, bool useAvx2) {
#if defined(REVERSE_EDGES_AVX2)
    if (useAvx2) return RowIsAllSetAvx2(row, rowBytes);
#endif
    (void)useAvx2;
    return RowIsAllSetWords(row, rowBytes);
}

}  // namespace

/*
 * ExtractEdges
 *
 *   Input:  mask, width, height: the working mask after CloseShortRuns
 *   Result: 0 when the mask has been rewritten; 4 when the scratch bitmap
 *           cannot be obtained, with the mask unchanged
 *   Notes:  every test reads the mask as it was before the stage, and the
 *           spare bits of each row's last byte come out set, as if a
 *           scratch bitmap filled with 0xFF had been cleared pixel by
 *           pixel and copied over the mask. The scratch bitmap's block and
 *           row table are obtained as such a bitmap needs, in that order,
 *           but the rows are worked in place from the top down, so two of
 *           its rows suffice: they keep unchanged copies of rows y - 1 and
 *           y, while row y is rewritten (row y + 1 is still unchanged). The
 *           rest of the block is never touched. The first and last rows
 *           have no inner pixels, and a row without a clear pixel nothing
 *           to hollow: only their spare bits change.
 */
int32_t ExtractEdgesUsing(uint8_t *const *mask, int32_t width, int32_t height, bool mayUseAvx2) {
    const int64_t rowLength = AllocatedRowBytes(width);
    auto *block = static_cast<uint8_t *>(
        ObtainBlock(static_cast<int64_t>(height) * rowLength, 1));
    if (block == nullptr) return 4;
    auto **scratch = static_cast<uint8_t **>(ObtainBlock(height, sizeof(uint8_t *)));
    if (scratch == nullptr) {
        ReleaseBlock(block);
        return 4;
    }
    const int32_t rowBytes = RowBytes(width);
    const uint8_t spare = SpareBits(width);
    bool useAvx2 = false;
#if defined(REVERSE_EDGES_AVX2)
    useAvx2 = mayUseAvx2 && __builtin_cpu_supports("avx2");
#endif
    (void)mayUseAvx2;
    // Two rows of the block keep unchanged copies of rows that the stage
    // has rewritten; with fewer than three rows there is no inner row.
    uint8_t *saved[2] = {block, block + rowLength};
    const uint8_t *above = nullptr;  // row y - 1 as it was
    for (int32_t y = 0; y < height; ++y) {
        // Every load reads the spare bits as set, so they may be set at
        // any time.
        if (spare != 0) mask[y][rowBytes - 1] = static_cast<uint8_t>(mask[y][rowBytes - 1] | spare);
        // A row without a clear pixel has nothing to hollow and stays as
        // it is, so the next row reads it in place, not from a copy.
        if (y == 0 || y + 1 == height || RowIsAllSet(mask[y], rowBytes, useAvx2)) {
            above = mask[y];
            continue;
        }
        ErodeInnerRow(above, mask[y], mask[y + 1], saved[y % 2], width, useAvx2);
        above = saved[y % 2];
    }

    ReleaseBlock(scratch);
    ReleaseBlock(block);
    return 0;
}

int32_t ExtractEdges(uint8_t *const *mask, int32_t width, int32_t height) {
    return ExtractEdgesUsing(mask, width, height, true);
}

}  // namespace reverse
