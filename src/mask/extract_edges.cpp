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

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// The bits of the last pixel byte that lie past the width (0 when the
// width is a multiple of 8).
inline uint8_t SpareBits(int32_t width) {
    return width % 8 == 0 ? 0 : static_cast<uint8_t>(0xFFu >> (width % 8));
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

// Works the words of an inner row from word firstWord to the row's end,
// 64 pixels at a time, given that word as it was read before the row was
// written. own is rewritten in place and its unchanged bytes go to saved
// first; `before` holds, in its lowest bit, whether the pixel just before
// the first one is covered (set for the image's left edge). Each word is
// read before the one in front of it is written. ownEnd is the row's last
// eight bytes as they were, in pixel order, when it has that many: a short
// last word goes to saved as those eight bytes, so that the next row can
// read them back at once.
void ErodeWords(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                int32_t width, int32_t firstWord, uint64_t before, CoveredWord current,
                uint64_t ownEnd) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    uint64_t previous = before;
    for (int32_t word = firstWord; word < words; ++word) {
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

// Works the first `blocks` 16-byte blocks of an inner row, which hold no
// spare bits, in place, keeping the unchanged bytes in saved. nextByte is
// the covered byte that follows them. The step works in memory order:
// within a byte the first pixel is the most significant bit, so the pixel
// after a pixel is one bit lower in the same byte or the top bit of the
// next byte. Returns whether the last pixel worked is covered.
uint64_t ErodeBlocks(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                     int32_t blocks, uint8_t nextByte) {
    constexpr int32_t kBlockBytes = 16;
    const __m128i allSet = _mm_set1_epi8(-1);
    const __m128i topBits = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i bottomBits = _mm_set1_epi8(0x01);

    // One block: `covered` with the covered bytes before and after it
    // (only the last byte of `previous` and the first of `next` count).
    auto erode = [&](int32_t first, __m128i ownBytes, __m128i previous, __m128i covered,
                     __m128i next) {
        StoreBytes16(saved + first, ownBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(covered, allSet)) == 0xFFFF) return;
        // Byte i of following is covered byte i + 1, of preceding byte i - 1.
        const __m128i following = _mm_or_si128(_mm_srli_si128(covered, 1), _mm_slli_si128(next, 15));
        const __m128i preceding =
            _mm_or_si128(_mm_slli_si128(covered, 1), _mm_srli_si128(previous, 15));
        // The 16-bit shifts move bits across byte boundaries; the masks keep
        // only the bits that stay in their byte.
        const __m128i ahead = _mm_or_si128(_mm_andnot_si128(bottomBits, _mm_slli_epi16(covered, 1)),
                                           _mm_and_si128(bottomBits, _mm_srli_epi16(following, 7)));
        const __m128i behind = _mm_or_si128(_mm_andnot_si128(topBits, _mm_srli_epi16(covered, 1)),
                                            _mm_and_si128(topBits, _mm_slli_epi16(preceding, 7)));
        const __m128i inner =
            _mm_andnot_si128(_mm_or_si128(covered, _mm_or_si128(ahead, behind)), allSet);
        StoreBytes16(own + first, _mm_or_si128(ownBytes, inner));
    };

    __m128i previous = allSet;  // left of the image every pixel counts as set
    __m128i ownBytes = LoadBytes16(own);
    __m128i covered = _mm_or_si128(_mm_or_si128(LoadBytes16(above), ownBytes), LoadBytes16(below));
    for (int32_t block = 0; block + 1 < blocks; ++block) {
        const int32_t first = block * kBlockBytes;
        const int32_t after = first + kBlockBytes;
        // Read before this block is written, which leaves them untouched.
        const __m128i nextOwn = LoadBytes16(own + after);
        const __m128i next = _mm_or_si128(_mm_or_si128(LoadBytes16(above + after), nextOwn),
                                          LoadBytes16(below + after));
        erode(first, ownBytes, previous, covered, next);
        previous = covered;
        covered = next;
        ownBytes = nextOwn;
    }
    erode((blocks - 1) * kBlockBytes, ownBytes, previous, covered, _mm_cvtsi32_si128(nextByte));
    return static_cast<uint64_t>(_mm_extract_epi16(covered, 7) >> 8) & 1u;
}

#endif

// One inner row (it has rows above and below), written over the mask's
// row in place, after its unchanged bytes have been kept in saved for the
// next row. A clear pixel is set when it and its eight neighbours are
// clear. Pixels outside the image count as set, so no pixel of the first
// or last column is ever set.
void ErodeInnerRow(const uint8_t *above, uint8_t *own, const uint8_t *below, uint8_t *saved,
                   int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    int32_t firstWord = 0;  // the first word after the 16-byte blocks
#if defined(__SSE2__)
    const int32_t blocks = (width / 8) / 16;
    firstWord = blocks * 2;
#endif
    // Read before the blocks are written, as they may share bytes.
    const CoveredWord first =
        firstWord < words ? LoadCovered(above, own, below, width, firstWord) : CoveredWord{0, ~0ull};
    const uint64_t ownEnd =
        rowBytes >= kWordBytes ? LoadPixelWord(own, rowBytes - kWordBytes, kWordBytes) : 0;
    uint64_t before = 1;  // left of the image every pixel counts as set
#if defined(__SSE2__)
    if (blocks > 0)
        before = ErodeBlocks(above, own, below, saved, blocks,
                             static_cast<uint8_t>(first.covered >> 56));
#endif
    ErodeWords(above, own, below, saved, width, firstWord, before, first, ownEnd);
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
 *           have no inner pixels: only their spare bits change.
 */
int32_t ExtractEdges(uint8_t *const *mask, int32_t width, int32_t height) {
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
    // Two rows of the block keep unchanged copies of rows that the stage
    // has rewritten; with fewer than three rows there is no inner row.
    uint8_t *saved[2] = {block, block + rowLength};
    const uint8_t *above = nullptr;  // row y - 1 as it was
    for (int32_t y = 0; y < height; ++y) {
        // Every load reads the spare bits as set, so they may be set at
        // any time.
        if (spare != 0) mask[y][rowBytes - 1] = static_cast<uint8_t>(mask[y][rowBytes - 1] | spare);
        if (y == 0 || y + 1 == height) {
            above = mask[y];
            continue;
        }
        ErodeInnerRow(above, mask[y], mask[y + 1], saved[y % 2], width);
        above = saved[y % 2];
    }

    ReleaseBlock(scratch);
    ReleaseBlock(block);
    return 0;
}

}  // namespace reverse
