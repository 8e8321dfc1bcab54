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

// The column sift on the words firstWord to firstWord + words - 1 of
// every row (at most kSiftWords of them): marks the columns clear over
// kBandsInRun consecutive bands. It is fed one row at a time, top to
// bottom, so that the first chunk of columns can be sifted while the row
// pass has each row at hand. Words are kept in memory order, since every
// column is worked alike; bytes past the row's end load as 0 and count as
// set through the inside masks.
constexpr int32_t kSiftWords = 128;  // 8192 pixels
constexpr int32_t kSiftLanes = kSiftWords / kLaneWords;
static_assert(kSiftWords % kStripWords == 0, "a chunk holds whole strips");
struct ColumnSift {
    int32_t firstByte;   // the first byte of the rows sifted
    int32_t bytes;       // bytes of each row sifted
    int32_t lanes;       // lanes that hold them
    int32_t bands;       // bands completed
    WordLanes inside[kSiftLanes];                // pixels inside the image
    WordLanes band[kSiftLanes];                  // clear over the band so far
    WordLanes recent[kBandsInRun][kSiftLanes];   // the last bands, by band % 5
    WordLanes candidates[kSiftLanes];            // clear over 5 consecutive bands
    int32_t firstWindow[kSiftLanes];  // the first band of a lane's first window, or -1
    int32_t lastWindow[kSiftLanes];   // the last band of its last window
};

void StartSift(ColumnSift *sift, int32_t width, int32_t firstWord, int32_t words) {
    const int32_t rowBytes = RowBytes(width);
    sift->firstByte = firstWord * kWordBytes;
    sift->bytes = rowBytes - sift->firstByte < words * kWordBytes ? rowBytes - sift->firstByte
                                                                  : words * kWordBytes;
    sift->lanes = (words + kLaneWords - 1) / kLaneWords;
    sift->bands = 0;
    uint64_t insideWords[kLaneWords];
    for (int32_t l = 0; l < sift->lanes; ++l) {
        for (int32_t k = 0; k < kLaneWords; ++k) {
            const int32_t w = l * kLaneWords + k;
            insideWords[k] = w < words ? SwapToPixelOrder(InsidePixels(width, firstWord + w)) : 0;
        }
        std::memcpy(&sift->inside[l], insideWords, sizeof insideWords);
        sift->band[l] = sift->inside[l];
        sift->candidates[l] = sift->inside[l] & ~sift->inside[l];
        sift->firstWindow[l] = -1;
        sift->lastWindow[l] = -1;
    }
}

// Takes in row y of the sifted columns.
void SiftRow(ColumnSift *sift, const uint8_t *row, int32_t y) {
    constexpr int32_t kLaneBytes = kLaneWords * kWordBytes;
    const uint8_t *bytes = row + sift->firstByte;
    const int32_t wholeLanes = sift->bytes / kLaneBytes;
    for (int32_t l = 0; l < wholeLanes; ++l) {
        WordLanes loaded;
        std::memcpy(&loaded, bytes + l * kLaneBytes, kLaneBytes);
        sift->band[l] = sift->band[l] & ~loaded;
    }
    if (wholeLanes < sift->lanes) {
        uint8_t last[kLaneBytes] = {};
        std::memcpy(last, bytes + wholeLanes * kLaneBytes,
                    static_cast<size_t>(sift->bytes - wholeLanes * kLaneBytes));
        WordLanes loaded;
        std::memcpy(&loaded, last, kLaneBytes);
        sift->band[wholeLanes] = sift->band[wholeLanes] & ~loaded;
    }
    if ((y + 1) % kBandRows != 0) return;
    WordLanes *recent = sift->recent[sift->bands % kBandsInRun];
    for (int32_t l = 0; l < sift->lanes; ++l) {
        recent[l] = sift->band[l];
        sift->band[l] = sift->inside[l];
    }
    ++sift->bands;
    if (sift->bands < kBandsInRun) return;
    for (int32_t l = 0; l < sift->lanes; ++l) {
        WordLanes all = sift->recent[0][l];
        for (int32_t b = 1; b < kBandsInRun; ++b) all = all & sift->recent[b][l];
        if (LanesEmpty(all)) continue;
        sift->candidates[l] = sift->candidates[l] | all;
        if (sift->firstWindow[l] < 0) sift->firstWindow[l] = sift->bands - kBandsInRun;
        sift->lastWindow[l] = sift->bands - 1;
    }
}

// The rows that a sweep of a word's candidate columns must cover. A long
// run covers whole bands f to l, so some window starts at band f or
// before and some ends at band l or after; the run starts at row 8f - 7
// or later and its end, the first row past it, is row 8l + 15 or earlier
// (or the image's end), since band l + 1 is not covered. A column clear at
// the first row swept is there in a run that is not long, and seen as a
// shorter one; so the sweep gives the same long runs.
struct SweptRows {
    int32_t first;  // the first row swept
    int32_t last;   // the last row swept; row height counts as set
};

// The candidate columns of the sifted words, as pixel-order masks, and
// the rows that their sweep covers.
void SiftedCandidates(const ColumnSift *sift, int32_t height, uint64_t *candidateWords,
                      SweptRows *rows) {
    std::memcpy(candidateWords, sift->candidates,
                static_cast<size_t>(sift->lanes) * sizeof(WordLanes));
    for (int32_t w = 0; w < sift->lanes * kLaneWords; ++w) {
        candidateWords[w] = SwapToPixelOrder(candidateWords[w]);
        const int32_t l = w / kLaneWords;
        const int32_t first = kBandRows * sift->firstWindow[l] - (kBandRows - 1);
        const int32_t last = kBandRows * sift->lastWindow[l] + 2 * kBandRows - 1;
        rows[w] = SweptRows{first < 0 ? 0 : first, last > height ? height : last};
    }
}

// The long runs of the candidate columns of words firstWord to firstWord +
// chunkWords - 1 (pixel-order masks per word), stored column by column
// from left to right. The first kSweptColumns candidates are followed in
// one sweep down the rows, each keeping up to kRunsPerColumn long runs; a
// column with more, and any further candidate, is scanned on its own
// pixel by pixel. Either way a column gives the same runs, so which
// columns are swept changes no seed. Returns true when the list has
// filled.
constexpr int32_t kSweptColumns = 256;
constexpr int32_t kRunsPerColumn = 4;

bool ResolveCandidates(uint8_t *const *mask, int32_t width, int32_t height, int32_t firstWord,
                       int32_t chunkWords, const uint64_t *candidateWords,
                       const SweptRows *sweptRows, PixelPoint *seeds, int32_t capacity,
                       int32_t *count) {
    const int32_t rowBytes = RowBytes(width);
    // The swept columns: their runs so far, by slot in left-to-right order.
    // A column's slot is its word's first slot plus the swept columns
    // before it in the word.
    int32_t runStart[kSweptColumns];
    int32_t runsFound[kSweptColumns];
    int32_t runs[kSweptColumns][kRunsPerColumn];
    uint64_t swept[kSiftWords];  // the candidates that the sweep follows
    int32_t firstSlot[kSiftWords];
    int16_t sweptWords[kSiftWords];  // the words with a swept column, in order
    int32_t sweptWordCount = 0;
    int32_t slots = 0;
    int32_t firstRow = height;
    int32_t lastRow = 0;
    for (int32_t w = 0; w < chunkWords; ++w) {
        firstSlot[w] = slots;
        swept[w] = 0;
        uint64_t columns = candidateWords[w];
        while (columns != 0 && slots < kSweptColumns) {
            const uint64_t one = 0x8000000000000000ull >> std::countl_zero(columns);
            swept[w] |= one;
            columns &= ~one;
            runsFound[slots] = 0;
            ++slots;
        }
        if (swept[w] == 0) continue;
        sweptWords[sweptWordCount++] = static_cast<int16_t>(w);
        if (sweptRows[w].first < firstRow) firstRow = sweptRows[w].first;
        if (sweptRows[w].last > lastRow) lastRow = sweptRows[w].last;
    }
    if (sweptWordCount > 0) {
        const int32_t firstByte = (firstWord + sweptWords[0]) * kWordBytes;
        const int32_t lastByte = (firstWord + sweptWords[sweptWordCount - 1]) * kWordBytes +
                                 WordByteCount(rowBytes, firstWord + sweptWords[sweptWordCount - 1]) - 1;
        constexpr int32_t kPrefetchRows = 8;
        constexpr int32_t kLineBytes = 64;
        uint64_t previous[kSiftWords] = {};
        // The words in order of their first row, and those whose rows the
        // sweep is in; the words are independent, so their order within a
        // row does not matter.
        int16_t byFirstRow[kSiftWords];
        for (int32_t i = 0; i < sweptWordCount; ++i) {
            int32_t j = i;
            for (; j > 0 && sweptRows[byFirstRow[j - 1]].first > sweptRows[sweptWords[i]].first; --j)
                byFirstRow[j] = byFirstRow[j - 1];
            byFirstRow[j] = sweptWords[i];
        }
        int16_t active[kSiftWords];
        int32_t activeCount = 0;
        int32_t entered = 0;
        for (int32_t y = firstRow; y <= lastRow; ++y) {  // row height ends every run
            if (activeCount == 0) {
                if (entered == sweptWordCount) break;
                if (sweptRows[byFirstRow[entered]].first > y) y = sweptRows[byFirstRow[entered]].first;
            }
            while (entered < sweptWordCount && sweptRows[byFirstRow[entered]].first == y)
                active[activeCount++] = byFirstRow[entered++];
            if (y + kPrefetchRows < height) {
                const uint8_t *ahead = mask[y + kPrefetchRows];
                for (int32_t at = firstByte; at <= lastByte; at += kLineBytes)
                    PrefetchBytes(ahead + at);
                PrefetchBytes(ahead + lastByte);
            }
            for (int32_t i = 0; i < activeCount; ++i) {
                const int32_t w = active[i];
                if (y > sweptRows[w].last) {  // past its rows: leaves the sweep
                    active[i--] = active[--activeCount];
                    continue;
                }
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
                    const int32_t slot =
                        firstSlot[w] + std::popcount(swept[w] & ~(~0ull >> bit));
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
    for (int32_t w = 0; w < chunkWords; ++w) {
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
 *           read 64 pixels at a time; columns are first sifted (the first
 *           8192 of them while the row pass reads each row), and only the
 *           columns that can hold a long run are followed pixel by pixel.
 *           Uses no memory but the stack.
 */
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity) {
    int32_t count = 0;
    if (capacity <= 0 || width <= 0 || height <= 0) return 0;

    // The row pass, with the first chunk of columns sifted as each row
    // is read; further chunks are sifted on their own. The sift writes no
    // seed, so the seeds and their order are those of a row pass followed
    // by a column pass; only the strips are resolved in order.
    const int32_t words = RowWords(RowBytes(width));
    ColumnSift sift;
    uint64_t candidateWords[kSiftWords];
    SweptRows sweptRows[kSiftWords];
    for (int32_t chunk = 0; chunk < words; chunk += kSiftWords) {
        const int32_t chunkWords = words - chunk < kSiftWords ? words - chunk : kSiftWords;
        StartSift(&sift, width, chunk, chunkWords);
        for (int32_t y = 0; y < height; ++y) {
            if (chunk == 0 && FindRowSeeds(mask[y], width, y, seeds, capacity, &count))
                return count;
            SiftRow(&sift, mask[y], y);
        }
        SiftedCandidates(&sift, height, candidateWords, sweptRows);
        if (ResolveCandidates(mask, width, height, chunk, chunkWords, candidateWords, sweptRows,
                              seeds, capacity, &count))
            return count;
    }
    return count;
}

}  // namespace reverse
