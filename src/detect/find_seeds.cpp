// find_seeds.cpp - starting points on long straight outline pieces.
//
// The frame of a reverse-video block has long straight sides, so its
// outline holds clear runs longer than 50 pixels; the first pixel of each
// such run is a seed for the trace. Small outlines yield none.
#include <bit>
#include <cstdint>
#include <cstring>

#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "detect/detect.h"

namespace reverse {

namespace {

// Runs longer than this (51 pixels or more) give a seed.
constexpr int32_t kLongestShortRun = 50;

// The column pass looks for columns that are clear over kBandsInRun
// consecutive bands of kBandRows rows, the bands counted from row 0. A run
// of 51 clear pixels starts at most 7 rows before a band and so covers 5
// whole bands (5 x 8 + 7 = 47 rows), so no column without such a stretch
// holds a long run; the few columns with one are then scanned pixel by
// pixel.
constexpr int32_t kBandRows = 8;
constexpr int32_t kBandsInRun = 5;
static_assert((kBandsInRun + 1) * kBandRows - 1 <= kLongestShortRun + 1,
              "every long run must cover kBandsInRun whole bands");
// Columns are searched in strips of this many words (512 pixels).
constexpr int32_t kStripWords = 8;
constexpr int32_t kStripLanes = kStripWords / kLaneWords;

// Appends a seed; returns true when the list is now full.
bool StoreSeed(PixelPoint *seeds, int32_t capacity, int32_t *count,
               int32_t x, int32_t y) {
    seeds[*count] = PixelPoint{x, y};
    ++*count;
    return *count == capacity;
}

// The row pass on row y, a word at a time. For each word it needs only
// the clear pixels at its two ends: the run that reaches its first pixel
// ends there (its start carried over from earlier words) and the run that
// reaches its last pixel is carried on. A long run strictly inside a word
// must cover its pixels 12 to 51, since at most 11 pixels are left for
// the set pixels on both sides and the clear ones beyond them; only then
// is the word looked at run by run. Returns true when the list has filled.
bool FindRowSeeds(const uint8_t *row, int32_t width, int32_t y, PixelPoint *seeds,
                  int32_t capacity, int32_t *count) {
    constexpr uint64_t kInnerRunPixels = 0x000FFFFFFFFFF000ull;  // pixels 12 to 51
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const int32_t fullWords = width / kWordPixels;
    bool open = false;  // a clear run reaches the end of the previous word
    int32_t openStart = 0;
    for (int32_t word = 0; word < words; ++word) {
        // Pass over whole words without a clear pixel outside a run, and
        // without a set pixel inside one, four at a time.
        const uint64_t passed = open ? 0 : ~0ull;
        while (word + 4 <= fullWords) {
            const uint8_t *at = row + word * kWordBytes;
            uint64_t a = 0;
            uint64_t b = 0;
            uint64_t c = 0;
            uint64_t d = 0;
            std::memcpy(&a, at, kWordBytes);
            std::memcpy(&b, at + kWordBytes, kWordBytes);
            std::memcpy(&c, at + 2 * kWordBytes, kWordBytes);
            std::memcpy(&d, at + 3 * kWordBytes, kWordBytes);
            if (((a ^ passed) | (b ^ passed) | (c ^ passed) | (d ^ passed)) != 0) break;
            word += 4;
        }
        if (word >= words) break;
        const uint64_t clear =
            word < fullWords
                ? ~LoadPixelWord(row, word * kWordBytes, kWordBytes)
                : ~LoadPixelWord(row, word * kWordBytes, WordByteCount(rowBytes, word)) &
                      InsidePixels(width, word);
        const int32_t base = word * kWordPixels;
        if (clear == ~0ull) {
            if (!open) openStart = base;
            open = true;
            continue;
        }
        const int32_t leading = std::countl_one(clear);
        const int32_t trailing = std::countr_one(clear);
        if (open || leading > 0) {
            const int32_t start = open ? openStart : base;
            if (base + leading - start > kLongestShortRun &&
                StoreSeed(seeds, capacity, count, start, y))
                return true;
        }
        open = false;
        if (leading + trailing <= 11 && (clear & kInnerRunPixels) == kInnerRunPixels) {
            // The runs between the two end runs, which are left out; the
            // set pixel before the trailing run ends the last of them.
            const uint64_t inner =
                clear & ~(trailing == 0 ? 0 : ~0ull >> (kWordPixels - trailing));
            int32_t p = leading;
            int32_t start = 0;
            bool inRun = false;
            while (true) {
                const uint64_t rest = (inRun ? ~inner : inner) << p;
                if (rest == 0) break;
                p += std::countl_zero(rest);
                if (!inRun) {
                    start = base + p;
                } else if (base + p - start > kLongestShortRun &&
                           StoreSeed(seeds, capacity, count, start, y)) {
                    return true;
                }
                inRun = !inRun;
            }
        }
        if (trailing > 0) {
            open = true;
            openStart = base + kWordPixels - trailing;
        }
    }
    // Pixels past the row's end read as set, so a run is still open here
    // only when it reaches the end of a row of whole words.
    return open && width - openStart > kLongestShortRun &&
           StoreSeed(seeds, capacity, count, openStart, y);
}

// The column pass on column x, pixel by pixel. Returns true when the list
// has filled.
bool FindColumnSeeds(uint8_t *const *mask, int32_t height, int32_t x,
                     PixelPoint *seeds, int32_t capacity, int32_t *count) {
    int32_t y = 0;
    while (y < height) {
        while (y < height && PixelIsSet(mask, x, y)) ++y;
        if (y == height) break;
        const int32_t start = y;
        while (y < height && !PixelIsSet(mask, x, y)) ++y;
        if (y - start > kLongestShortRun && StoreSeed(seeds, capacity, count, x, start))
            return true;
    }
    return false;
}

// The long runs of the candidate columns of a strip (pixel-order masks per
// word), stored column by column from left to right. The first
// kSweptColumns candidates are followed in one sweep down the rows, each
// keeping up to kRunsPerColumn long runs; a column with more, and any
// further candidate, is scanned on its own pixel by pixel. Returns true
// when the list has filled.
constexpr int32_t kSweptColumns = 64;
constexpr int32_t kRunsPerColumn = 4;
static_assert(kSweptColumns <= 256, "slots are kept in bytes");

bool ResolveCandidates(uint8_t *const *mask, int32_t width, int32_t height, int32_t firstWord,
                       int32_t stripWords, const uint64_t *candidateWords, PixelPoint *seeds,
                       int32_t capacity, int32_t *count) {
    const int32_t rowBytes = RowBytes(width);
    // The swept columns: their runs so far, by slot in left-to-right order.
    int32_t runStart[kSweptColumns];
    int32_t runsFound[kSweptColumns];
    int32_t runs[kSweptColumns][kRunsPerColumn];
    uint64_t swept[kStripWords];  // the candidates that the sweep follows
    int32_t firstSlot[kStripWords];
    uint8_t slotOf[kStripWords * kWordPixels];  // a swept column's slot
    int32_t slots = 0;
    for (int32_t w = 0; w < kStripWords; ++w) {
        firstSlot[w] = slots;
        swept[w] = 0;
        uint64_t columns = w < stripWords ? candidateWords[w] : 0;
        while (columns != 0 && slots < kSweptColumns) {
            const int32_t bit = std::countl_zero(columns);
            const uint64_t one = 0x8000000000000000ull >> bit;
            swept[w] |= one;
            columns &= ~one;
            slotOf[w * kWordPixels + bit] = static_cast<uint8_t>(slots);
            runsFound[slots] = 0;
            ++slots;
        }
    }
    if (slots > 0) {
        int32_t firstSwept = 0;
        int32_t lastSwept = 0;
        for (int32_t w = 0; w < kStripWords; ++w) {
            if (swept[w] == 0) continue;
            if (swept[firstSwept] == 0) firstSwept = w;
            lastSwept = w;
        }
        constexpr int32_t kPrefetchRows = 8;
        uint64_t previous[kStripWords] = {};
        for (int32_t y = 0; y <= height; ++y) {  // row height ends every run
            if (y + kPrefetchRows < height) {
                const uint8_t *ahead = mask[y + kPrefetchRows];
                PrefetchBytes(ahead + (firstWord + firstSwept) * kWordBytes);
                PrefetchBytes(ahead + (firstWord + lastSwept) * kWordBytes);
            }
            for (int32_t w = 0; w < stripWords; ++w) {
                if (swept[w] == 0) continue;
                const int32_t word = firstWord + w;
                uint64_t clear = 0;
                if (y < height) {
                    clear = ~LoadPixelWord(mask[y], word * kWordBytes,
                                           WordByteCount(rowBytes, word)) &
                            swept[w];
                }
                uint64_t changed = clear ^ previous[w];
                previous[w] = clear;
                while (changed != 0) {
                    const int32_t bit = std::countl_zero(changed);
                    const uint64_t one = 0x8000000000000000ull >> bit;
                    changed &= ~one;
                    const int32_t slot = slotOf[w * kWordPixels + bit];
                    if ((clear & one) != 0) {
                        runStart[slot] = y;
                    } else if (y - runStart[slot] > kLongestShortRun) {
                        if (runsFound[slot] < kRunsPerColumn)
                            runs[slot][runsFound[slot]] = runStart[slot];
                        ++runsFound[slot];
                    }
                }
            }
        }
    }
    for (int32_t w = 0; w < stripWords; ++w) {
        uint64_t columns = candidateWords[w];
        int32_t slot = firstSlot[w];
        while (columns != 0) {
            const int32_t bit = std::countl_zero(columns);
            const uint64_t one = 0x8000000000000000ull >> bit;
            columns &= ~one;
            const int32_t x = (firstWord + w) * kWordPixels + bit;
            if ((swept[w] & one) != 0 && runsFound[slot] <= kRunsPerColumn) {
                for (int32_t k = 0; k < runsFound[slot]; ++k) {
                    if (StoreSeed(seeds, capacity, count, x, runs[slot][k])) return true;
                }
            } else if (FindColumnSeeds(mask, height, x, seeds, capacity, count)) {
                return true;
            }
            if ((swept[w] & one) != 0) ++slot;
        }
    }
    return false;
}

// The column pass on the strip of words firstWord to firstWord +
// stripWords - 1: marks the columns clear over kBandsInRun consecutive
// bands, then resolves those from left to right. Returns true when the
// list has filled.
bool FindStripSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                    int32_t firstWord, int32_t stripWords, PixelPoint *seeds,
                    int32_t capacity, int32_t *count) {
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

    WordLanes band[kStripLanes];        // clear over the band so far
    WordLanes recent[kBandsInRun][kStripLanes];  // the last bands, by band % 5
    WordLanes candidates[kStripLanes];  // clear over 5 consecutive bands
    for (int32_t l = 0; l < kStripLanes; ++l) {
        band[l] = inside[l];
        candidates[l] = inside[l] & ~inside[l];
    }
    int32_t bands = 0;
    constexpr int32_t kPrefetchRows = 8;
    for (int32_t y = 0; y < height; ++y) {
        if (y + kPrefetchRows < height) {
            PrefetchBytes(mask[y + kPrefetchRows] + firstByte);
            PrefetchBytes(mask[y + kPrefetchRows] + firstByte + stripBytes - 1);
        }
        WordLanes loaded[kStripLanes];
        if (stripBytes == kFullStripBytes) {
            std::memcpy(loaded, mask[y] + firstByte, kFullStripBytes);
        } else {
            std::memset(loaded, 0, sizeof loaded);
            std::memcpy(loaded, mask[y] + firstByte, static_cast<size_t>(stripBytes));
        }
        for (int32_t l = 0; l < kStripLanes; ++l) band[l] = band[l] & ~loaded[l];
        if ((y + 1) % kBandRows != 0) continue;
        for (int32_t l = 0; l < kStripLanes; ++l) {
            recent[bands % kBandsInRun][l] = band[l];
            band[l] = inside[l];
        }
        ++bands;
        if (bands < kBandsInRun) continue;
        for (int32_t l = 0; l < kStripLanes; ++l) {
            WordLanes all = recent[0][l];
            for (int32_t b = 1; b < kBandsInRun; ++b) all = all & recent[b][l];
            candidates[l] = candidates[l] | all;
        }
    }

    uint64_t candidateWords[kStripWords];
    std::memcpy(candidateWords, candidates, sizeof candidateWords);
    for (int32_t w = 0; w < kStripWords; ++w) candidateWords[w] = SwapToPixelOrder(candidateWords[w]);
    return ResolveCandidates(mask, width, height, firstWord, stripWords, candidateWords, seeds,
                             capacity, count);
}

}  // namespace

/*
 * FindSeeds
 *
 *   Input:  mask, width, height: the working mask after ExtractEdges
 *           seeds, capacity: the list that receives the seeds
 *   Result: the number of seeds stored, 0 to capacity
 *   Notes:  rows first (top to bottom, left to right), then columns (left
 *           to right, top to bottom). The store that fills the list ends
 *           the whole search at once. A corner where a long row run and a
 *           long column run begin is listed once by each pass. Rows are
 *           read 64 pixels at a time; columns are first sifted a strip at
 *           a time, and only the columns that can hold a long run are
 *           scanned pixel by pixel. Uses no memory but the stack.
 */
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity) {
    int32_t count = 0;
    if (capacity <= 0 || width <= 0 || height <= 0) return 0;

    for (int32_t y = 0; y < height; ++y) {
        if (FindRowSeeds(mask[y], width, y, seeds, capacity, &count)) return count;
    }
    const int32_t words = RowWords(RowBytes(width));
    for (int32_t first = 0; first < words; first += kStripWords) {
        const int32_t stripWords = words - first < kStripWords ? words - first : kStripWords;
        if (FindStripSeeds(mask, width, height, first, stripWords, seeds, capacity, &count))
            return count;
    }
    return count;
}

}  // namespace reverse
