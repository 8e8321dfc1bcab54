// extract_edges.cpp - hollows every clear area of the mask to its rim.
//
// After closing, the clear pixels of the mask are the thick ink areas.
// A clear pixel stays clear when it touches a set pixel in any of the
// eight directions or lies on the image's border; every other clear pixel
// is set. The result is a map of one-pixel outlines for the seed search
// and the trace.
#include <cstdint>
#include <cstring>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// The pixel-order word `word` of row, with the pixels past the row's end
// read as set.
inline uint64_t LoadSetPadded(const uint8_t *row, int32_t width, int32_t rowBytes,
                              int32_t fullWords, int32_t word) {
    if (word < fullWords) return LoadPixelWord(row, word * kWordBytes, kWordBytes);
    return LoadPixelWord(row, word * kWordBytes, WordByteCount(rowBytes, word)) |
           ~InsidePixels(width, word);
}

// The pixels set in any of three rows, of a word that lies wholly inside
// them, in memory order.
inline uint64_t SetInAnyOfThree(const uint8_t *above, const uint8_t *own,
                                const uint8_t *below, int32_t first) {
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    std::memcpy(&a, above + first, kWordBytes);
    std::memcpy(&b, own + first, kWordBytes);
    std::memcpy(&c, below + first, kWordBytes);
    return a | b | c;
}

// One row of the outcome, written over the mask's row in place. Before
// the first pixel of the row is set, its unchanged bytes are copied to
// saved, from which the rest of the row is then read; the result tells
// whether that happened, so that the next row can read this one unchanged.
// A clear pixel is set when it and its eight
// neighbours are clear: the three rows' clear pixels are ANDed, then each
// word with its neighbours one pixel to the left and to the right. Pixels
// outside the image count as set, so no pixel of the first or last column
// is ever set; the first and last rows are given no rows above or below,
// and only their spare bits change. The spare bits of the last byte come
// out set, as in a scratch row that started all set. A word whose pixels
// are not clear in all three rows stays as it is and is not written.
bool ErodeRow(const uint8_t *above, uint8_t *out, const uint8_t *below, uint8_t *saved,
              int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const int32_t fullWords = width / kWordPixels;
    if (rowBytes == 0) return false;
    // The spare bits are never read (every load pads past the width).
    if (width % 8 != 0) {
        const int32_t last = rowBytes - 1;
        out[last] = static_cast<uint8_t>(out[last] | (0xFFu >> (width % 8)));
    }
    if (above == nullptr || below == nullptr) return false;
    const uint8_t *own = out;

    // Pixels clear in all three rows, in pixel order.
    auto allClear = [&](int32_t word) -> uint64_t {
        if (word < 0 || word >= words) return 0;
        if (word < fullWords)
            return ~SwapToPixelOrder(SetInAnyOfThree(above, own, below, word * kWordBytes));
        return ~(LoadSetPadded(above, width, rowBytes, fullWords, word) |
                 LoadSetPadded(own, width, rowBytes, fullWords, word) |
                 LoadSetPadded(below, width, rowBytes, fullWords, word));
    };
    uint64_t previous = 0;
    uint64_t current = allClear(0);
    for (int32_t word = 0; word < words; ++word) {
        uint64_t next = 0;
        if (word + 1 < fullWords) {
            const uint64_t anySet = SetInAnyOfThree(above, own, below, (word + 1) * kWordBytes);
            next = anySet == ~0ull ? 0 : ~SwapToPixelOrder(anySet);
        } else {
            next = allClear(word + 1);
        }
        if (current == 0) {  // most words: nothing clear in all three rows
            previous = 0;
            current = next;
            continue;
        }
        const uint64_t inner =
            current & PixelsAhead(current, next, 1) & PixelsBehind(previous, current, 1);
        if (inner != 0) {
            if (own == out) {
                std::memcpy(saved, out, static_cast<size_t>(rowBytes));
                own = saved;
            }
            const int32_t first = word * kWordBytes;
            const int32_t count = WordByteCount(rowBytes, word);
            StorePixelWord(out, first, count, LoadPixelWord(out, first, count) | inner);
        }
        previous = current;
        current = next;
    }
    return own != out;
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
 *           y, when those have been rewritten, while row y is (row y + 1
 *           is still unchanged). The rest of the block is never touched.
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
    // Two rows of the block keep unchanged copies of rows that the stage
    // has rewritten; with one row, only the first is ever used.
    uint8_t *saved[2] = {block, block + rowLength};
    const uint8_t *above = nullptr;  // row y - 1 as it was
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *below = y + 1 < height ? mask[y + 1] : nullptr;
        const bool rewritten = ErodeRow(y > 0 ? above : nullptr, mask[y], below, saved[y % 2], width);
        above = rewritten ? saved[y % 2] : mask[y];
    }

    ReleaseBlock(scratch);
    ReleaseBlock(block);
    return 0;
}

}  // namespace reverse
