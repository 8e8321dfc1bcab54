// close_short_runs.cpp - removes thin ink from the working mask.
//
// In the mask a clear pixel is ink. Text, thin rules and specks are clear
// runs shorter than 10 pixels along a row or a column; setting them leaves
// only the thick ink areas, such as the dark ground of a banner, clear.
//
// A clear pixel lies in a run of 10 or more exactly when some 10
// consecutive clear pixels of its line, all inside the image, include it.
// So each pass is an opening of the clear pixels by a line of 10: first
// the places where 10 clear pixels start (an AND of shifted copies, built
// up as 2, 4, 8, 10), then every pixel within 9 after such a start (an OR,
// built up the same way). The pixels that are clear but not kept are the
// short runs, and they are set. Pixels outside the image count as set, so
// runs that touch an edge are measured to the edge and no further.
#include <cstdint>
#include <cstring>

#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// Columns are worked in strips of this many words (512 pixels), a strip at
// a time from the top row to the bottom one.
constexpr int32_t kStripWords = 8;
// Rows of each intermediate that the column pass keeps: a power of two
// above the 9 rows that the opening reaches back.
constexpr int32_t kHistoryRows = 16;

// Pixel x of the result is pixel x + shift of the pair (high, low), where
// low holds the 64 pixels that follow high's; for one word or two.
template <typename Word>
inline Word Ahead(Word high, Word low, int shift) {
    return (high << shift) | (low >> (kWordPixels - shift));
}
template <typename Word>
inline Word Behind(Word previous, Word current, int shift) {
    return (current >> shift) | (previous << (kWordPixels - shift));
}

// The pixels of a word at which 10 clear pixels start, from the clear
// pixels of the word and of the word after it. Pixel x of clear2 is set
// when x and x + 1 are clear, and so on; the following word's parts need
// be right only in their first few pixels, which is all that the shifts
// bring in.
template <typename Word>
inline Word StartsOfTen(Word clear, Word nextClear) {
    const Word clear2 = clear & Ahead(clear, nextClear, 1);
    const Word nextClear2 = nextClear & (nextClear << 1);
    const Word clear4 = clear2 & Ahead(clear2, nextClear2, 2);
    const Word nextClear4 = nextClear2 & (nextClear2 << 2);
    const Word clear8 = clear4 & Ahead(clear4, nextClear4, 4);
    return clear8 & Ahead(clear2, nextClear2, 8);
}

// The pixels of a word that lie within 9 after a start, from the starts
// of the word and of the word before it.
template <typename Word>
inline Word WithinTenOfStart(Word previousStarts, Word starts) {
    const Word spread2 = starts | Behind(previousStarts, starts, 1);
    const Word previousSpread2 = previousStarts | (previousStarts >> 1);
    const Word spread4 = spread2 | Behind(previousSpread2, spread2, 2);
    const Word previousSpread4 = previousSpread2 | (previousSpread2 >> 2);
    const Word spread8 = spread4 | Behind(previousSpread4, spread4, 4);
    return spread8 | Behind(previousSpread2, spread2, 8);
}

// Word `word` of a row in pixel order, and its clear pixels inside the
// row (none past its end).
inline void LoadRowWord(const uint8_t *row, int32_t width, int32_t word, uint64_t *pixels,
                        uint64_t *clear) {
    const int32_t rowBytes = RowBytes(width);
    if (row == nullptr || word >= RowWords(rowBytes)) {
        *pixels = 0;
        *clear = 0;
    } else if (word < width / kWordPixels) {
        *pixels = LoadPixelWord(row, word * kWordBytes, kWordBytes);
        *clear = ~*pixels;
    } else {
        *pixels = LoadPixelWord(row, word * kWordBytes, WordByteCount(rowBytes, word));
        *clear = ~*pixels & InsidePixels(width, word);
    }
}

// The row pass on two rows at once (the second may be null), one in each
// lane: the clear pixels of each word and of the word after it give the
// starts of 10 clear pixels; those of each word and of the word before it
// give the kept ones. The rest of the clear pixels are set.
void CloseRowPair(uint8_t *first, uint8_t *second, int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const int32_t fullWords = width / kWordPixels;
    uint64_t pixels0 = 0;
    uint64_t clear0 = 0;
    uint64_t pixels1 = 0;
    uint64_t clear1 = 0;
    LoadRowWord(first, width, 0, &pixels0, &clear0);
    LoadRowWord(second, width, 0, &pixels1, &clear1);
    WordLanes previousStarts = MakeLanes(0, 0);
    for (int32_t word = 0; word < words; ++word) {
        uint64_t nextPixels0 = 0;
        uint64_t nextClear0 = 0;
        uint64_t nextPixels1 = 0;
        uint64_t nextClear1 = 0;
        if (word + 1 < fullWords) {
            const int32_t next = (word + 1) * kWordBytes;
            nextPixels0 = LoadPixelWord(first, next, kWordBytes);
            nextClear0 = ~nextPixels0;
            if (second != nullptr) {
                nextPixels1 = LoadPixelWord(second, next, kWordBytes);
                nextClear1 = ~nextPixels1;
            }
        } else {
            LoadRowWord(first, width, word + 1, &nextPixels0, &nextClear0);
            LoadRowWord(second, width, word + 1, &nextPixels1, &nextClear1);
        }
        // The first 9 pixels of the next word: with them clear, every pixel
        // of a wholly clear word starts 10 clear pixels.
        constexpr uint64_t kNextNine = 0xFF80000000000000ull;
        if ((clear0 | clear1) == 0) {  // no ink: nothing starts, nothing to set
            previousStarts = MakeLanes(0, 0);
        } else if ((clear0 & clear1) == ~0ull && (nextClear0 & nextClear1 & kNextNine) == kNextNine) {
            previousStarts = MakeLanes(~0ull, ~0ull);  // all ink, all kept
        } else {
            const WordLanes clear = MakeLanes(clear0, clear1);
            const WordLanes starts = StartsOfTen(clear, MakeLanes(nextClear0, nextClear1));
            const WordLanes shortRuns = clear & ~WithinTenOfStart(previousStarts, starts);
            previousStarts = starts;
            const int32_t at = word * kWordBytes;
            const int32_t count = word < fullWords ? kWordBytes : WordByteCount(rowBytes, word);
            if (shortRuns[0] != 0) StorePixelWord(first, at, count, pixels0 | shortRuns[0]);
            if (shortRuns[1] != 0) StorePixelWord(second, at, count, pixels1 | shortRuns[1]);
        }
        pixels0 = nextPixels0;
        clear0 = nextClear0;
        pixels1 = nextPixels1;
        clear1 = nextClear1;
    }
}

// The rows' history for one strip of the column pass; entry y % 16 holds
// row y's words.
constexpr int32_t kStripLanes = kStripWords / kLaneWords;
struct StripHistory {
    WordLanes pixels[kHistoryRows][kStripLanes];   // the mask as loaded
    WordLanes clear2[kHistoryRows][kStripLanes];   // rows y and y + 1 clear
    WordLanes clear4[kHistoryRows][kStripLanes];   // rows y to y + 3 clear
    WordLanes clear8[kHistoryRows][kStripLanes];   // rows y to y + 7 clear
    WordLanes starts[kHistoryRows][kStripLanes];   // rows y to y + 9 clear
    WordLanes spread2[kHistoryRows][kStripLanes];  // a start at y - 1 to y
    WordLanes spread4[kHistoryRows][kStripLanes];  // a start at y - 3 to y
};

inline int32_t Slot(int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(y) & (kHistoryRows - 1));
}

// Rows without a clear pixel in the strip after which every entry of the
// history is 0, so that a further such row changes nothing: the values
// that a step writes depend on the 13 rows up to the one loaded, and the
// history reaches 16 steps back.
constexpr int32_t kQuietRows = 32;

// The column pass on the columns of words firstWord to firstWord +
// stripWords - 1. Words are kept in memory order, since every column of a
// word is worked alike. Row r is loaded at step r and row r - 9, whose
// opening is then complete, is written back; rows above the image and
// below it count as set. Words of the strip past the row's end load as 0
// and count as set.
void CloseColumnStrip(uint8_t *const *mask, int32_t width, int32_t height,
                      int32_t firstWord, int32_t stripWords) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t firstByte = firstWord * kWordBytes;
    const int32_t stripBytes =
        (rowBytes - firstByte < stripWords * kWordBytes) ? rowBytes - firstByte
                                                         : stripWords * kWordBytes;
    constexpr int32_t kFullStripBytes = kStripWords * kWordBytes;
    uint64_t insideWords[kStripWords];
    for (int32_t w = 0; w < kStripWords; ++w)
        insideWords[w] = SwapToPixelOrder(InsidePixels(width, firstWord + w));
    WordLanes inside[kStripLanes];
    std::memcpy(inside, insideWords, sizeof inside);

    StripHistory history;
    std::memset(&history, 0, sizeof history);
    std::memset(history.pixels, 0xFF, sizeof history.pixels);

    constexpr int32_t kReach = 9;
    int32_t quiet = kQuietRows;  // the rows above the image are set
    for (int32_t r = 0; r < height + kReach; ++r) {
        WordLanes *loaded = history.pixels[Slot(r)];
        if (r < height && stripBytes == kFullStripBytes) {
            std::memcpy(loaded, mask[r] + firstByte, kFullStripBytes);
        } else if (r < height) {
            std::memset(loaded, 0, sizeof history.pixels[0]);
            std::memcpy(loaded, mask[r] + firstByte, static_cast<size_t>(stripBytes));
        } else {
            std::memset(loaded, 0xFF, sizeof history.pixels[0]);
        }
        WordLanes anyClear = ~loaded[0] & inside[0];
        for (int32_t l = 1; l < kStripLanes; ++l) anyClear = anyClear | (~loaded[l] & inside[l]);
        quiet = LanesEmpty(anyClear) ? quiet + 1 : 0;
        if (quiet >= kQuietRows) continue;  // nothing to compute, nothing to set

        const int32_t y = r - kReach;
        const WordLanes *above = history.pixels[Slot(r - 1)];
        const WordLanes *own = history.pixels[Slot(y)];
        WordLanes out[kStripLanes];
        for (int32_t l = 0; l < kStripLanes; ++l) {
            const WordLanes clear2 = ~above[l] & ~loaded[l] & inside[l];
            history.clear2[Slot(r - 1)][l] = clear2;
            const WordLanes clear4 = history.clear2[Slot(r - 3)][l] & clear2;
            history.clear4[Slot(r - 3)][l] = clear4;
            history.clear8[Slot(r - 7)][l] = history.clear4[Slot(r - 7)][l] & clear4;
            const WordLanes starts = history.clear8[Slot(y)][l] & clear2;
            history.starts[Slot(y)][l] = starts;
            const WordLanes spread2 = starts | history.starts[Slot(y - 1)][l];
            history.spread2[Slot(y)][l] = spread2;
            const WordLanes spread4 = spread2 | history.spread2[Slot(y - 2)][l];
            history.spread4[Slot(y)][l] = spread4;
            const WordLanes kept =
                spread4 | history.spread4[Slot(y - 4)][l] | history.spread2[Slot(y - 8)][l];
            out[l] = own[l] | (~own[l] & inside[l] & ~kept);
        }
        if (y < 0) continue;
        if (stripBytes == kFullStripBytes) {
            std::memcpy(mask[y] + firstByte, out, kFullStripBytes);
        } else {
            std::memcpy(mask[y] + firstByte, out, static_cast<size_t>(stripBytes));
        }
    }
}

}  // namespace

/*
 * CloseShortRuns
 *
 *   Input:  mask, width, height: the working mask (set bit = paper)
 *   Result: none; the mask is changed in place
 *   Notes:  one row pass, then one column pass that reads the mask as the
 *           row pass left it. Neither pass is repeated, so a clear run
 *           along a row may still be shorter than 10 afterwards. A width
 *           or height of 0 or less leaves the mask as it is. Only the
 *           pixel bytes of each row are read and written, and the spare
 *           bits of the last byte keep their values. Uses no memory but a
 *           few kilobytes of stack.
 */
void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; y += 2)
        CloseRowPair(mask[y], y + 1 < height ? mask[y + 1] : nullptr, width);
    const int32_t words = RowWords(RowBytes(width));
    for (int32_t first = 0; first < words; first += kStripWords) {
        const int32_t stripWords = words - first < kStripWords ? words - first : kStripWords;
        CloseColumnStrip(mask, width, height, first, stripWords);
    }
}

}  // namespace reverse
