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

// One row of the outcome, written to out (which may be the mask's row
// itself, since own holds its unchanged copy). A clear pixel is set when
// it and its eight neighbours are clear: the three rows' clear pixels are
// ANDed, then each word with its neighbours one pixel to the left and to
// the right. Pixels outside the image count as set, so no pixel of the
// first or last column is ever set; the first and last rows are given no
// rows above or below, and only their spare bits change. The spare bits
// of the last byte come out set, as in a scratch row that started all set.
void ErodeRow(const uint8_t *above, const uint8_t *own, const uint8_t *below,
              uint8_t *out, int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const int32_t fullWords = width / kWordPixels;
    if (above == nullptr || below == nullptr) {
        for (int32_t word = 0; word < words; ++word) {
            const int32_t count = WordByteCount(rowBytes, word);
            StorePixelWord(out, word * kWordBytes, count,
                           LoadSetPadded(own, width, rowBytes, fullWords, word));
        }
        return;
    }
    // Pixels clear in all three rows, of a word that lies wholly inside:
    // the words are ORed in memory order and swapped once.
    auto wholeWordClear = [&](int32_t first) -> uint64_t {
        uint64_t a = 0;
        uint64_t b = 0;
        uint64_t c = 0;
        std::memcpy(&a, above + first, kWordBytes);
        std::memcpy(&b, own + first, kWordBytes);
        std::memcpy(&c, below + first, kWordBytes);
        return ~SwapToPixelOrder(a | b | c);
    };
    auto anyWordClear = [&](int32_t word) -> uint64_t {
        if (word >= words) return 0;
        if (word < fullWords) return wholeWordClear(word * kWordBytes);
        return ~(LoadSetPadded(above, width, rowBytes, fullWords, word) |
                 LoadSetPadded(own, width, rowBytes, fullWords, word) |
                 LoadSetPadded(below, width, rowBytes, fullWords, word));
    };

    uint64_t previous = 0;
    uint64_t current = anyWordClear(0);
    int32_t word = 0;
    for (; word + 1 < fullWords; ++word) {
        const int32_t first = word * kWordBytes;
        const uint64_t next = wholeWordClear(first + kWordBytes);
        const uint64_t inner = current & PixelsAhead(current, next, 1) &
                               PixelsBehind(previous, current, 1);
        if (inner == 0) {
            if (out != own) std::memcpy(out + first, own + first, kWordBytes);
        } else {
            StorePixelWord(out, first, kWordBytes,
                           LoadPixelWord(own, first, kWordBytes) | inner);
        }
        previous = current;
        current = next;
    }
    for (; word < words; ++word) {
        const uint64_t next = anyWordClear(word + 1);
        const uint64_t inner = current & PixelsAhead(current, next, 1) &
                               PixelsBehind(previous, current, 1);
        StorePixelWord(out, word * kWordBytes, WordByteCount(rowBytes, word),
                       LoadSetPadded(own, width, rowBytes, fullWords, word) | inner);
        previous = current;
        current = next;
    }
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
 *           its rows suffice: they keep the unchanged rows y - 1 and y
 *           while row y is rewritten (row y + 1 is still unchanged). The
 *           rest of the block is never touched.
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
    const size_t rowBytes = static_cast<size_t>(RowBytes(width));
    // With one row, only the first slot is used.
    uint8_t *unchanged[2] = {block, block + rowLength};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *own = unchanged[y % 2];
        std::memcpy(own, mask[y], rowBytes);
        const uint8_t *above = y > 0 ? unchanged[(y + 1) % 2] : nullptr;
        const uint8_t *below = y + 1 < height ? mask[y + 1] : nullptr;
        ErodeRow(above, own, below, mask[y], width);
    }

    ReleaseBlock(scratch);
    ReleaseBlock(block);
    return 0;
}

}  // namespace reverse
