// SPDX-License-Identifier: BSD-2-Clause
// find_seeds.cpp - starting points on long straight outline pieces.
//
// The frame of a reverse-video block has long straight sides, so its
// outline holds clear runs longer than 50 pixels; the first pixel of each
// such run is a seed for the trace. Small outlines yield none.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define REVERSE_SEEDS_AVX2 1
#endif

#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "detect/detect.h"

namespace reverse {

namespace {

// Runs longer than this (51 pixels or more) give a seed.
constexpr int32_t kLongestShortRun = 50;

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
// is the word looked at run by run. The caller may know that no long run
// starts before word firstWord, nor at or after word stopWord: the scan
// starts at firstWord (a run that reaches into it from before is then
// measured short, as it is) and ends at stopWord once no run is open.
// Returns true when the list has filled.
bool FindRowSeeds(const uint8_t *row, int32_t width, int32_t y, int32_t firstWord,
                  int32_t stopWord, PixelPoint *seeds, int32_t capacity, int32_t *count) {
    constexpr uint64_t kInnerRunPixels = 0x000FFFFFFFFFF000ull;  // pixels 12 to 51
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const int32_t fullWords = width / kWordPixels;
    bool open = false;  // a clear run reaches the end of the previous word
    int32_t openStart = 0;
    for (int32_t word = firstWord; word < words; ++word) {
        if (word >= stopWord && !open) return false;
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

// A long run down a column as one key, x << 32 | first row, which orders
// the runs as the column pass stores them: by column, then by row.
inline uint64_t RunKey(int32_t x, int32_t start) {
    return static_cast<uint64_t>(x) << 32 | static_cast<uint32_t>(start);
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

// The column pass works band by band, the bands of kBandRows rows counted
// from row 0: a run that covers no more than 4 whole bands has at most 7
// more rows at each end, 4 x 8 + 2 x 7 = 46 in all, so a long run covers
// kBandsInRun whole bands. A column's long runs are thus found from its
// windows (5 consecutive bands over which it is clear): where a stretch
// of consecutive windows begins, the run's start lies in the band before
// it, and where the stretch ends, the run's end lies in the band after;
// only those bands are read pixel by pixel.
constexpr int32_t kBandRows = 8;
constexpr int32_t kBandsInRun = 5;
static_assert((kBandsInRun - 1) * kBandRows + 2 * (kBandRows - 1) <= kLongestShortRun,
              "every long run must cover kBandsInRun whole bands");
// The columns are sifted in chunks of this many words (8192 pixels); the
// first chunk while the row pass reads the rows.
constexpr int32_t kSiftWords = 128;
constexpr int32_t kSiftLanes = kSiftWords / kLaneWords;
static_assert(kSiftLanes <= 64, "a bit for each lane");
constexpr int32_t kLaneBytes = kLaneWords * kWordBytes;
// Runs of a word whose start is found and whose end is not yet.
constexpr int32_t kOpenRunsPerWord = 8;
// Long runs of a pass over a chunk's columns kept until the pass is done.
// A pass that finds more keeps only the first runs that the seed list has
// room for, when that room is no larger; otherwise it keeps the runs of
// its first words only, as many words as fit, and stores those, and the
// words after them are sifted again in passes narrow enough for their
// runs, as the pass counted them.
constexpr int32_t kRunsKept = 1024;
// The windows of a word, kept as a few stretches of bands.
constexpr int32_t kStretchesPerWord = 4;

// Consecutive windows of a word, with those that lie so close below that
// the rows around them would meet. A long run in one of its columns covers
// whole bands firstBand to lastBand at most, and not the band before or
// after those it covers, so it lies in the rows 8 x firstBand - 7 to
// 8 x lastBand + 15, which no other stretch of the word reaches. A word
// with more runs open at once than the room kept for them, or a pass of
// one word with more runs than it keeps, is swept over these rows once the
// pass is done.
struct BandStretch {
    int32_t firstBand;  // the first band of its first window
    int32_t lastBand;   // the last band of its last window
    uint64_t columns;   // pixel order: the columns clear over one of them
};

struct ColumnSift {
    int32_t firstWord;  // the first word of this pass over the chunk's columns
    int32_t words;      // its words
    bool rowPass;       // the row pass runs as the rows are read
    int32_t firstByte;  // the first byte of each row sifted
    int32_t bytes;      // bytes of each row sifted
    int32_t lanes;      // lanes that hold them
    bool avx2;          // the processor has AVX2
    WordLanes set[kBandsInRun][kSiftLanes];  // set in some row of band b, by b % 5
    uint64_t clearLanes[kBandsInRun];        // by lane: some pixel clear in band b, by b % 5
    uint64_t windowLanes;                    // by lane: a window ends at the last band
    uint64_t window[kSiftWords];  // pixel order: the columns clear over the last window
    BandStretch stretches[kSiftWords][kStretchesPerWord];
    int32_t stretchCount[kSiftWords];
    int32_t openColumn[kSiftWords][kOpenRunsPerWord];  // column within the word
    int32_t openStart[kSiftWords][kOpenRunsPerWord];   // its run's first row
    int32_t openCount[kSiftWords];
    bool swept[kSiftWords];  // the word's runs are found by a sweep
    int32_t wordRuns[kSiftWords];  // long runs found in the word (until it is swept)
    uint64_t runs[kRunsKept];      // long runs, as RunKey
    int32_t runCount;
    int32_t appendLimit;  // kRunsKept until runs fills, then 0
    bool byWords;         // runs filled with more room left in the list
    int32_t keptWords;    // by words: the runs kept are all those of words 0 to keptWords - 1
    uint64_t pending[kOpenRunsPerWord];  // runs ended once runs had filled
    int32_t pendingCount;
    int32_t seedRoom;  // the seed list's room left, as SiftChunk last saw it
};

// Sets up a pass over the columns of words firstWord to firstWord + words
// - 1; rowPass runs the row pass as the rows are read.
void StartSift(ColumnSift *sift, int32_t width, int32_t firstWord, int32_t words, bool avx2,
               bool rowPass) {
    const int32_t rowBytes = RowBytes(width);
    sift->avx2 = avx2;
    sift->rowPass = rowPass;
    sift->appendLimit = kRunsKept;
    sift->byWords = false;
    sift->keptWords = words;
    sift->pendingCount = 0;
    sift->firstWord = firstWord;
    sift->words = words;
    sift->firstByte = firstWord * kWordBytes;
    sift->bytes = rowBytes - sift->firstByte < words * kWordBytes ? rowBytes - sift->firstByte
                                                                  : words * kWordBytes;
    sift->lanes = (sift->bytes + kLaneBytes - 1) / kLaneBytes;
    sift->windowLanes = 0;
    for (int32_t w = 0; w < words; ++w) {
        sift->window[w] = 0;
        sift->stretchCount[w] = 0;
        sift->openCount[w] = 0;
        sift->swept[w] = false;
        sift->wordRuns[w] = 0;
    }
    sift->runCount = 0;
}

// The pairs of bytes 2k and 2k + 1 of a that are both 0, as bits 2k and
// 2k + 1 of the result.
inline uint32_t ZeroPairBits(WordLanes a) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi16((__m128i)a, _mm_setzero_si128())));
#else
    uint8_t bytes[kLaneBytes];
    std::memcpy(bytes, &a, kLaneBytes);
    uint32_t bits = 0;
    for (int32_t k = 0; k < kLaneBytes; k += 2)
        if ((bytes[k] | bytes[k + 1]) == 0) bits |= 3u << k;
    return bits;
#endif
}

// A long run along a row covers at least five whole bytes, and so two
// pairs of 0 bytes in a row, 2k to 2k + 3. True when such two pairs begin
// in a lane whose pairs of 0 bytes are own, the next lane's being next
// (as ZeroPairBits).
inline bool TwoZeroPairs(uint32_t own, uint32_t next) {
    return (own & (own >> 2)) != 0 || ((own >> 14) & next & 3u) == 3u;
}

// True when bytes first to first + bytes - 1 of row (first even) hold a
// pair of bytes 2k and 2k + 1 that are both 0: a long run along a row
// covers at least five whole bytes, and so two such pairs.
bool HasClearPair(const uint8_t *row, int32_t first, int32_t bytes) {
    WordLanes marks = MakeLanes(0, 0);
    int32_t at = first;
    for (; at + kLaneBytes <= first + bytes; at += kLaneBytes) {
        WordLanes loaded;
        std::memcpy(&loaded, row + at, kLaneBytes);
        marks = marks | ZeroPairMarks(loaded);
    }
    for (; at + 1 < first + bytes; at += 2)
        if ((row[at] | row[at + 1]) == 0) return true;
    return !LanesEmpty(marks);
}

// The count bytes (1 to 8) of row that end before byte end, in memory
// order, followed by set bytes. Loaded without a store, so that the load
// that follows need not wait for one.
inline uint64_t LoadEndBytes(const uint8_t *row, int32_t end, int32_t count) {
    const int32_t spare = kWordBytes - count;
    uint64_t pixels = 0;  // pixel order: the count bytes last
    if (end >= kWordBytes) {
        pixels = LoadPixelWord(row, end - kWordBytes, kWordBytes);
    } else {
        for (int32_t i = end - count; i < end; ++i) pixels = pixels << 8 | row[i];
    }
    if (spare == 0) return SwapToPixelOrder(pixels);
    return SwapToPixelOrder(pixels << (8 * spare) | ~0ull >> (8 * count));
}

// True when some pixel of the lane is clear.
inline bool LaneHasClear(WordLanes set) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(_mm_cmpeq_epi8((__m128i)set, _mm_set1_epi8(-1))) != 0xFFFF;
#else
    return (set[0] & set[1]) != ~0ull;
#endif
}

// Byte by byte, the lesser of a and b.
inline WordLanes LesserBytes(WordLanes a, WordLanes b) {
#if defined(__SSE2__)
    return (WordLanes)_mm_min_epu8((__m128i)a, (__m128i)b);
#else
    uint8_t x[kLaneBytes];
    uint8_t y[kLaneBytes];
    std::memcpy(x, &a, kLaneBytes);
    std::memcpy(y, &b, kLaneBytes);
    for (int32_t i = 0; i < kLaneBytes; ++i) x[i] = y[i] < x[i] ? y[i] : x[i];
    std::memcpy(&a, x, kLaneBytes);
    return a;
#endif
}

#if defined(REVERSE_SEEDS_AVX2)
// The whole lanes of SiftBand two at a time, for processors with AVX2
// (checked at run time): from lane 0, `pairs` pairs of lanes of the band
// whose rows start at band. Folds into everywhere what the lanes add to
// it, stores by lane the pairs of 0 bytes of the least bytes over the rows
// (as ZeroPairBits) and returns all of them together.
__attribute__((target("avx2"))) uint32_t SiftLanePairs(const uint8_t *const *band, int32_t pairs,
                                                       WordLanes *set, WordLanes *everywhere,
                                                       uint32_t *zeroPairs) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i inAll = _mm256_cmpeq_epi8(zero, zero);
    uint32_t anyPair = 0;
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t at = i * 2 * kLaneBytes;
        __m256i any;
        std::memcpy(&any, band[0] + at, sizeof any);
        __m256i least = any;
#pragma GCC unroll 8
        for (int32_t r = 1; r < kBandRows; ++r) {
            __m256i loaded;
            std::memcpy(&loaded, band[r] + at, sizeof loaded);
            least = _mm256_min_epu8(least, loaded);
            any = _mm256_or_si256(any, loaded);
        }
        std::memcpy(set + 2 * i, &any, sizeof any);
        const auto bits =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(least, zero)));
        zeroPairs[2 * i] = bits & 0xFFFFu;
        zeroPairs[2 * i + 1] = bits >> 16;
        anyPair |= bits;
        inAll = _mm256_and_si256(inAll, any);
    }
    *everywhere = *everywhere &
                  (WordLanes)_mm_and_si128(_mm256_castsi256_si128(inAll),
                                           _mm256_extracti128_si256(inAll, 1));
    return anyPair;
}

// Bits 0, 2, 4, ... 62 of x as bits 0 to 31.
inline uint64_t EvenBits(uint64_t x) {
    x &= 0x5555555555555555ull;
    x = (x | x >> 1) & 0x3333333333333333ull;
    x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | x >> 4) & 0x00FF00FF00FF00FFull;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    return (x | x >> 16) & 0x00000000FFFFFFFFull;
}

// The lanes of set (`pairs` pairs of them, from lane 0) with a clear
// pixel, a word at a time with AVX2: a test lane by lane costs a branch
// and a reload each, and which lanes have one follows the page.
__attribute__((target("avx2"))) uint64_t ClearLanePairs(const WordLanes *set, int32_t pairs) {
    const __m256i ones = _mm256_set1_epi8(-1);
    // Bit 4i + k of fullWords[h]: word k of pair 16h + i has no clear
    // pixel. Gathered in a register, half by half: an or into memory would
    // make each pair wait for the last one's store.
    uint64_t fullWords[2] = {0, 0};
    for (int32_t h = 0; h < 2; ++h) {
        uint64_t full = 0;
        const int32_t end = pairs < 16 * (h + 1) ? pairs : 16 * (h + 1);
        for (int32_t i = 16 * h; i < end; ++i) {
            __m256i any;
            std::memcpy(&any, set + 2 * i, sizeof any);
            full |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_pd(
                        _mm256_castsi256_pd(_mm256_cmpeq_epi64(any, ones)))))
                    << (4 * (i - 16 * h));
        }
        fullWords[h] = full;
    }
    // A lane is full when both its words are.
    const uint64_t fullLanes = EvenBits(fullWords[0] & fullWords[0] >> 1) |
                               EvenBits(fullWords[1] & fullWords[1] >> 1) << 32;
    const int32_t lanes = 2 * pairs;
    return ~fullLanes & (lanes == 64 ? ~0ull : (1ull << lanes) - 1);
}
#endif

// Bytes at to at + 15 of the band's rows (at from the chunk's first
// byte): returns those set in some row, and stores in least the least of
// each byte over the rows.
inline WordLanes TakeInLane(const uint8_t *const *band, int32_t at, WordLanes *least) {
    WordLanes any;
    std::memcpy(&any, band[0] + at, kLaneBytes);
    WordLanes lesser = any;
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC unroll 8
#endif
    for (int32_t r = 1; r < kBandRows; ++r) {
        WordLanes loaded;
        std::memcpy(&loaded, band[r] + at, kLaneBytes);
        lesser = LesserBytes(lesser, loaded);
        any = any | loaded;
    }
    *least = lesser;
    return any;
}

// The 16 bytes of a in memory order, moved down by `by` bytes (1 to 15):
// byte i becomes byte i + by, and the last `by` bytes are set. Worked on
// the two words in registers, since a reload from a copy in memory would
// wait for the copy's stores.
inline WordLanes MoveBytesDown(WordLanes a, int32_t by) {
    uint64_t low = a[0];
    uint64_t high = a[1];
    if (by >= kWordBytes) {
        low = high;
        high = ~0ull;
        by -= kWordBytes;
    }
    if (by > 0) {
        const int bits = 8 * by;
        if constexpr (std::endian::native == std::endian::little) {
            low = low >> bits | high << (64 - bits);
            high = high >> bits | ~0ull << (64 - bits);
        } else {
            low = low << bits | high >> (64 - bits);
            high = high << bits | ~0ull >> (64 - bits);
        }
    }
    return MakeLanes(low, high);
}

// Takes in the band of kBandRows rows at rows: stores in set the chunk's
// pixels that are set in some row of the band, and in clearLanes the lanes
// with a clear pixel. Returns the lanes in which a row of the band could
// begin two pairs of 0 bytes in a row (as TwoZeroPairs): those in which
// the least of the rows' bytes do; for the last lane, when it is not
// whole, the rows could hold one pair (as HasClearPair). Bytes past the
// row's end count as set.
uint64_t SiftBand(uint8_t *const *rows, const ColumnSift *sift, WordLanes *set,
                  uint64_t *clearLanes) {
    const uint8_t *band[kBandRows];
    for (int32_t r = 0; r < kBandRows; ++r) band[r] = rows[r] + sift->firstByte;
    uint32_t zeroPairs[kSiftLanes + 1];  // by lane, as ZeroPairBits, and 0 after the last
    uint32_t anyPair = 0;
    WordLanes everywhere = ~MakeLanes(0, 0);
    const int32_t wholeLanes = sift->bytes / kLaneBytes;
    int32_t pairedLanes = 0;
#if defined(REVERSE_SEEDS_AVX2)
    if (sift->avx2) {
        anyPair = SiftLanePairs(band, wholeLanes / 2, set, &everywhere, zeroPairs);
        pairedLanes = wholeLanes / 2 * 2;
    }
#endif
    for (int32_t l = pairedLanes; l < wholeLanes; ++l) {
        WordLanes least;
        const WordLanes any = TakeInLane(band, l * kLaneBytes, &least);
        set[l] = any;
        zeroPairs[l] = ZeroPairBits(least);
        anyPair |= zeroPairs[l];
        everywhere = everywhere & any;
    }
    zeroPairs[wholeLanes] = 0;
    if (wholeLanes < sift->lanes && wholeLanes > 0) {
        // The last lane ends with the row: the 16 bytes that end there are
        // taken in whole and then moved to the lane's place, the bytes past
        // the row's end set, at a cost of once a band in place of once a
        // row.
        const int32_t before = kLaneBytes - (sift->bytes - wholeLanes * kLaneBytes);
        WordLanes least;
        const WordLanes any =
            MoveBytesDown(TakeInLane(band, sift->bytes - kLaneBytes, &least), before);
        least = MoveBytesDown(least, before);
        set[wholeLanes] = any;
        zeroPairs[wholeLanes] = ZeroPairBits(least);
        anyPair |= zeroPairs[wholeLanes];
        everywhere = everywhere & any;
    } else if (wholeLanes < sift->lanes) {
        // A row of fewer than 16 bytes, a row at a time.
        const int32_t rest = sift->bytes;
        const int32_t rowEnd = sift->firstByte + sift->bytes;
        WordLanes any = MakeLanes(0, 0);
        for (int32_t r = 0; r < kBandRows; ++r) {
            const uint8_t *row = band[r] - sift->firstByte;
            WordLanes loaded;
            if (rest > kWordBytes) {
                uint64_t first = 0;
                std::memcpy(&first, band[r], kWordBytes);
                loaded = MakeLanes(first, LoadEndBytes(row, rowEnd, rest - kWordBytes));
            } else {
                loaded = MakeLanes(LoadEndBytes(row, rowEnd, rest), ~0ull);
            }
            zeroPairs[0] |= ZeroPairBits(loaded);
            any = any | loaded;
        }
        anyPair = zeroPairs[0];
        set[0] = any;
        everywhere = everywhere & any;
    }
    uint64_t lanesClear = 0;
    if (LaneHasClear(everywhere)) {
#if defined(REVERSE_SEEDS_AVX2)
        if (pairedLanes > 0) lanesClear = ClearLanePairs(set, pairedLanes / 2);
#endif
        for (int32_t l = pairedLanes; l < sift->lanes; ++l)
            lanesClear |= static_cast<uint64_t>(LaneHasClear(set[l])) << l;
    }
    *clearLanes = lanesClear;
    uint64_t pairLanes = 0;
    if (anyPair != 0) {
        for (int32_t l = 0; l < wholeLanes; ++l)
            pairLanes |= static_cast<uint64_t>(TwoZeroPairs(zeroPairs[l], zeroPairs[l + 1])) << l;
        if (zeroPairs[wholeLanes] != 0) pairLanes |= 1ull << wholeLanes;
    }
    return pairLanes;
}

// The lanes among `lanes` where row could hold a long run among the
// chunk's bytes: as SiftBand's result, a whole lane in which two pairs of
// 0 bytes in a row begin, or a last lane that is not whole with one pair.
// A long run covers two such pairs, whole bytes of the row, so it holds
// pixels of one of these lanes within its first 16.
uint64_t LanesWithClearPairs(const uint8_t *row, const ColumnSift *sift, uint64_t lanes) {
    const int32_t wholeLanes = sift->bytes / kLaneBytes;
    uint64_t found = 0;
    while (lanes != 0) {
        const int32_t l = std::countr_zero(lanes);
        lanes &= lanes - 1;
        const int32_t at = sift->firstByte + l * kLaneBytes;
        if (l == wholeLanes) {
            if (HasClearPair(row, at, sift->bytes - l * kLaneBytes)) found |= 1ull << l;
            break;
        }
        WordLanes loaded;
        std::memcpy(&loaded, row + at, kLaneBytes);
        const uint32_t own = ZeroPairBits(loaded);
        if (own == 0) continue;
        // The next lane's first pair, where the chunk holds it.
        const bool nextPair = (l + 1) * kLaneBytes + 2 <= sift->bytes &&
                              (row[at + kLaneBytes] | row[at + kLaneBytes + 1]) == 0;
        if (TwoZeroPairs(own, nextPair ? 3u : 0u)) found |= 1ull << l;
    }
    return found;
}

// Adds the window of bands lastBand - 4 to lastBand, whose clear columns
// of word w are columns, to the word's stretches.
void AddWindow(ColumnSift *sift, int32_t w, int32_t lastBand, uint64_t columns) {
    // Rows around a window that starts 7 bands or more after the last
    // stretch's end stay clear of that stretch's rows.
    constexpr int32_t kApartBands = 7;
    BandStretch *stretches = sift->stretches[w];
    int32_t &count = sift->stretchCount[w];
    if (count == 0 ||
        (lastBand - stretches[count - 1].lastBand >= kApartBands && count < kStretchesPerWord)) {
        stretches[count] = BandStretch{lastBand - (kBandsInRun - 1), lastBand, columns};
        ++count;
        return;
    }
    // Close enough to the last stretch, or no room for another: the last
    // one grows to take it in.
    stretches[count - 1].lastBand = lastBand;
    stretches[count - 1].columns |= columns;
}

// For a pass whose kRunsKept runs have just filled while the seed list has
// room left for no more than kRunsKept seeds: keeps only as many runs as
// that room, the first in column order, since every run after them would
// be stored past the list's end (each run kept, or the seed that a sweep
// of its word finds in its place, comes before it), as a heap with the
// last on top. The room only shrinks as the row pass stores seeds. A page
// of large bold print at 600 dpi holds more long column runs than the
// search keeps.
void KeepFirstRunsAsHeap(ColumnSift *sift) {
    uint64_t *const runs = sift->runs;
    int32_t &kept = sift->runCount;
    const int32_t room = sift->seedRoom;
    if (kept > room) {
        std::nth_element(runs, runs + room, runs + kept);
        kept = room;
    }
    std::make_heap(runs, runs + kept);
}

// Keeps the long run `run` in the heap of KeepFirstRunsAsHeap: a run before
// the last one kept takes its place.
void KeepRunInHeap(ColumnSift *sift, uint64_t run) {
    uint64_t *const runs = sift->runs;
    const int32_t kept = sift->runCount;
    if (run < runs[0]) {
        std::pop_heap(runs, runs + kept);
        runs[kept - 1] = run;
        std::push_heap(runs, runs + kept);
    }
}

// Makes room for a run of word w (one of the words kept) in the full
// runs by leaving out the runs of the last words kept; returns true when
// the run is still to be kept. The words after the first ones whose runs
// fill the seed list's room can never be stored, and go first: the room
// only shrinks as the row pass stores seeds, and those runs stay. When that
// frees nothing, the last words kept go, word after word, until one of
// them held a run, or until word w goes too (the runs are then all of
// words up to w); the passes after take them. Each word is left out at
// most once in a pass, and its runs are still counted.
bool MakeRoomForRun(ColumnSift *sift, int32_t w) {
    int32_t kept = 0;
    for (int32_t before = 0; kept < sift->keptWords && before < sift->seedRoom; ++kept)
        before += sift->wordRuns[kept];
    int32_t freed = 0;
    for (int32_t v = kept; v < sift->keptWords; ++v) freed += sift->wordRuns[v];
    while (kept > w && freed == 0) {
        --kept;
        freed = sift->wordRuns[kept];
    }
    sift->keptWords = kept;
    const uint64_t end = RunKey((sift->firstWord + kept) * kWordPixels, 0);
    int32_t count = 0;
    for (int32_t i = 0; i < sift->runCount; ++i) {
        const uint64_t run = sift->runs[i];
        sift->runs[count] = run;
        count += run < end;
    }
    sift->runCount = count;
    return w < kept;
}

// Takes the runs that word w's last TakeRunEnds found once the runs had
// filled (a call ends at most kOpenRunsPerWord runs, all open), in the
// heap or by words, as the room left when they filled decides.
// Kept by words, a run of a word left out is not kept, and the word of a
// one-word pass whose runs overflow is left to the sweep. This is done
// after the call, so that the call's loops, run for every change of a
// word's windows, hold no call of their own.
void TakePendingRuns(ColumnSift *sift, int32_t w) {
    const int32_t pending = sift->pendingCount;
    sift->pendingCount = 0;
    if (sift->appendLimit != 0) {
        // The runs have just filled.
        sift->appendLimit = 0;
        sift->byWords = sift->seedRoom > kRunsKept;
        if (!sift->byWords) KeepFirstRunsAsHeap(sift);
    }
    for (int32_t i = 0; i < pending; ++i) {
        if (!sift->byWords) {
            KeepRunInHeap(sift, sift->pending[i]);
            continue;
        }
        if (w >= sift->keptWords) return;
        if (sift->runCount == kRunsKept) {
            if (sift->words == 1) {
                sift->swept[w] = true;
                return;
            }
            if (!MakeRoomForRun(sift, w)) return;
        }
        sift->runs[sift->runCount++] = sift->pending[i];
    }
}

// Notes the runs of word w's columns `starting` whose stretch of windows
// begins with band `band` (the run's start lies in the band before, which
// is not clear for them) and ends those of the columns `ending` whose
// stretch ended with the band before `band` (the run's end lies in band
// `band`, which is not clear for them, or is the rows left below the last
// whole band). A word with more runs open than it can keep is left to the
// sweep. Every run found is counted in the word's wordRuns.
void TakeRunEnds(uint8_t *const *mask, int32_t width, int32_t height, ColumnSift *sift,
                 int32_t w, int32_t band, uint64_t starting, uint64_t ending) {
    if (sift->swept[w]) return;
    const int32_t word = sift->firstWord + w;
    const int32_t first = word * kWordBytes;
    const int32_t bytes = WordByteCount(RowBytes(width), word);
    int32_t *openColumn = sift->openColumn[w];
    int32_t *openStart = sift->openStart[w];
    int32_t &open = sift->openCount[w];
    // Each run's end: its first set row from the band's top down.
    for (int32_t y = band * kBandRows; ending != 0; ++y) {
        const uint64_t clear = y < height ? ~LoadPixelWord(mask[y], first, bytes) & ending : 0;
        uint64_t ended = ending & ~clear;
        ending = clear;
        while (ended != 0) {
            const int32_t c = std::countl_zero(ended);
            ended &= ~(0x8000000000000000ull >> c);
            int32_t i = 0;
            while (openColumn[i] != c) ++i;
            const int32_t start = openStart[i];
            --open;
            openColumn[i] = openColumn[open];
            openStart[i] = openStart[open];
            if (y - start <= kLongestShortRun) continue;
            ++sift->wordRuns[w];
            const uint64_t run = RunKey(word * kWordPixels + c, start);
            if (sift->runCount < sift->appendLimit) {
                sift->runs[sift->runCount++] = run;
            } else {
                sift->pending[sift->pendingCount++] = run;
            }
        }
    }
    // Each run's start: the row after its last set row above the band, or
    // row 0.
    const int32_t top = (band - (kBandsInRun - 1)) * kBandRows;
    for (int32_t y = top - 1; starting != 0; --y) {
        const uint64_t clear = y >= 0 ? ~LoadPixelWord(mask[y], first, bytes) & starting : 0;
        uint64_t started = starting & ~clear;
        starting = clear;
        while (started != 0) {
            const int32_t c = std::countl_zero(started);
            started &= ~(0x8000000000000000ull >> c);
            if (open == kOpenRunsPerWord) {
                sift->swept[w] = true;
                return;
            }
            openColumn[open] = c;
            openStart[open] = y + 1;
            ++open;
        }
    }
}

// Adds the windows that end with band `band` (band 4 or later), and the
// runs whose windows begin or end there.
void TakeWindows(uint8_t *const *mask, int32_t width, int32_t height, ColumnSift *sift,
                 int32_t band) {
    uint64_t clearLanes = sift->clearLanes[0];
    for (int32_t b = 1; b < kBandsInRun; ++b) clearLanes &= sift->clearLanes[b];
    uint64_t lanes = clearLanes | sift->windowLanes;
    uint64_t windowLanes = 0;
    while (lanes != 0) {
        const int32_t l = std::countr_zero(lanes);
        lanes &= lanes - 1;
        WordLanes any = sift->set[0][l];
        for (int32_t b = 1; b < kBandsInRun; ++b) any = any | sift->set[b][l];
        const WordLanes clear = ~any;
        // Unrolled, so that each word is taken from the register rather
        // than reloaded from a copy in memory.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC unroll 2
#endif
        for (int32_t k = 0; k < kLaneWords; ++k) {
            const int32_t w = l * kLaneWords + k;
            if (w >= sift->words) break;
            const uint64_t columns =
                SwapToPixelOrder(clear[k]) & InsidePixels(width, sift->firstWord + w);
            const uint64_t before = sift->window[w];
            if (columns != 0) {
                AddWindow(sift, w, band, columns);
                windowLanes |= 1ull << l;
            }
            if (columns != before) {
                TakeRunEnds(mask, width, height, sift, w, band, columns & ~before,
                            before & ~columns);
                if (sift->pendingCount != 0) TakePendingRuns(sift, w);
                sift->window[w] = columns;
            }
        }
    }
    sift->windowLanes = windowLanes;
}

// The long runs of word `word`'s columns that its stretches name, stored
// column by column from left to right. Each stretch's rows are swept once,
// top to bottom, and the runs found kept by column; a word with more runs
// than that can keep has its columns scanned one by one. Returns true when
// the list has filled.
bool SweepWord(uint8_t *const *mask, int32_t width, int32_t height, int32_t word,
               const BandStretch *stretches, int32_t stretchCount, PixelPoint *seeds,
               int32_t capacity, int32_t *count) {
    const int32_t first = word * kWordBytes;
    const int32_t bytes = WordByteCount(RowBytes(width), word);
    int32_t runStart[kRunsKept];
    int16_t nextRun[kRunsKept];     // the column's next run, or -1
    int16_t firstRun[kWordPixels];  // by column: its first run, or -1
    int16_t lastRun[kWordPixels];
    int32_t openStart[kWordPixels];  // by column: where its clear run began
    for (int32_t c = 0; c < kWordPixels; ++c) firstRun[c] = -1;
    int32_t runs = 0;
    bool overflow = false;
    uint64_t named = 0;
    for (int32_t i = 0; i < stretchCount; ++i) named |= stretches[i].columns;
    for (int32_t i = 0; i < stretchCount && !overflow; ++i) {
        const BandStretch &stretch = stretches[i];
        const int32_t top = kBandRows * stretch.firstBand - (kBandRows - 1);
        const int32_t bottom = kBandRows * stretch.lastBand + 2 * kBandRows - 1;
        // Row height ends every run; a run still open after the bottom row
        // is no long one.
        const int32_t end = bottom >= height ? height : bottom;
        uint64_t previous = 0;
        for (int32_t y = top < 0 ? 0 : top; y <= end && !overflow; ++y) {
            const uint64_t clear =
                y < height ? ~LoadPixelWord(mask[y], first, bytes) & stretch.columns : 0;
            uint64_t changed = clear ^ previous;
            previous = clear;
            while (changed != 0) {
                const int32_t c = std::countl_zero(changed);
                const uint64_t one = 0x8000000000000000ull >> c;
                changed &= ~one;
                if ((clear & one) != 0) {
                    openStart[c] = y;
                } else if (y - openStart[c] > kLongestShortRun) {
                    if (runs == kRunsKept) {
                        overflow = true;
                        break;
                    }
                    runStart[runs] = openStart[c];
                    nextRun[runs] = -1;
                    if (firstRun[c] < 0) {
                        firstRun[c] = static_cast<int16_t>(runs);
                    } else {
                        nextRun[lastRun[c]] = static_cast<int16_t>(runs);
                    }
                    lastRun[c] = static_cast<int16_t>(runs);
                    ++runs;
                }
            }
        }
    }
    for (int32_t c = 0; c < kWordPixels; ++c) {
        if ((named & (0x8000000000000000ull >> c)) == 0) continue;
        const int32_t x = word * kWordPixels + c;
        if (overflow) {
            if (FindColumnSeeds(mask, height, x, seeds, capacity, count)) return true;
            continue;
        }
        for (int32_t r = firstRun[c]; r >= 0; r = nextRun[r])
            if (StoreSeed(seeds, capacity, count, x, runStart[r])) return true;
    }
    return false;
}

// Sifts the chunk of columns that StartSift set up, a band at a time; for
// the first chunk, runs the row pass on each row as its band is read.
// Returns true when the list has filled.
bool SiftChunk(uint8_t *const *mask, int32_t width, int32_t height, ColumnSift *sift,
               PixelPoint *seeds, int32_t capacity, int32_t *count) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t words = RowWords(rowBytes);
    const bool rowPass = sift->rowPass;
    sift->seedRoom = capacity - *count;
    const int32_t bands = height / kBandRows;
    for (int32_t band = 0; band < bands; ++band) {
        const int32_t y0 = band * kBandRows;
        const uint64_t pairLanes = SiftBand(mask + y0, sift, sift->set[band % kBandsInRun],
                                            &sift->clearLanes[band % kBandsInRun]);
        if (rowPass && (pairLanes != 0 || rowBytes > sift->bytes)) {
            for (int32_t y = y0; y < y0 + kBandRows; ++y) {
                const uint64_t rowLanes = LanesWithClearPairs(mask[y], sift, pairLanes);
                if (rowBytes > sift->bytes &&
                    HasClearPair(mask[y], sift->bytes, rowBytes - sift->bytes)) {
                    // A run past the chunk: the whole row.
                    if (FindRowSeeds(mask[y], width, y, 0, words, seeds, capacity, count))
                        return true;
                    continue;
                }
                if (rowLanes == 0) continue;
                // The row's long runs start no earlier than 15 pixels
                // before its first such lane, and none starts past the
                // end of its last one (a lane is two words): the words
                // outside are not scanned.
                const int32_t first = std::countr_zero(rowLanes);
                const int32_t last = 63 - std::countl_zero(rowLanes);
                if (FindRowSeeds(mask[y], width, y, first > 0 ? 2 * first - 1 : 0,
                                 2 * (last + 1), seeds, capacity, count))
                    return true;
            }
        }
        sift->seedRoom = capacity - *count;
        if (band >= kBandsInRun - 1) TakeWindows(mask, width, height, sift, band);
    }
    if (rowPass) {
        // The rows of the last band, if it is not whole, need no sift:
        // every long run covers whole bands.
        for (int32_t y = bands * kBandRows; y < height; ++y)
            if (FindRowSeeds(mask[y], width, y, 0, words, seeds, capacity, count)) return true;
    }
    // The runs still open end in the rows below the last whole band.
    sift->seedRoom = capacity - *count;
    for (int32_t w = 0; w < sift->words; ++w) {
        if (sift->window[w] == 0) continue;
        TakeRunEnds(mask, width, height, sift, w, bands, 0, sift->window[w]);
        if (sift->pendingCount != 0) TakePendingRuns(sift, w);
    }
    return false;
}

// Stores the long runs of the sifted pass's words kept, column by column:
// a swept word's from its sweep, any other's from the runs kept. *stored
// receives the number of words stored. Returns true when the list has
// filled.
bool StoreChunkRuns(uint8_t *const *mask, int32_t width, int32_t height, ColumnSift *sift,
                    PixelPoint *seeds, int32_t capacity, int32_t *count, int32_t *stored) {
    // The runs were kept as they ended, by row; their keys order them by
    // column, and within a column by row.
    std::sort(sift->runs, sift->runs + sift->runCount);
    int32_t next = 0;
    for (int32_t w = 0; w < sift->keptWords; ++w) {
        const int32_t word = sift->firstWord + w;
        const uint64_t wordEnd = RunKey((word + 1) * kWordPixels, 0);
        int32_t end = next;
        while (end < sift->runCount && sift->runs[end] < wordEnd) ++end;
        if (sift->swept[w]) {
            if (SweepWord(mask, width, height, word, sift->stretches[w], sift->stretchCount[w],
                          seeds, capacity, count))
                return true;
        } else {
            for (int32_t i = next; i < end; ++i) {
                const uint64_t run = sift->runs[i];
                if (StoreSeed(seeds, capacity, count, static_cast<int32_t>(run >> 32),
                              static_cast<int32_t>(run & 0xFFFFFFFFu)))
                    return true;
            }
        }
        next = end;
    }
    *stored = sift->keptWords;
    return false;
}

// The end of the next pass over a chunk's columns, which starts at word
// first: as many words as fit in the runs kept by the counts of the
// latest pass over each (counts, by word from the chunk's first, chunk),
// one at least, and none past chunkEnd.
int32_t NextPassEnd(const int32_t *counts, int32_t chunk, int32_t first, int32_t chunkEnd) {
    int32_t end = first + 1;
    int32_t runs = counts[first - chunk];
    while (end < chunkEnd && runs + counts[end - chunk] <= kRunsKept) runs += counts[end++ - chunk];
    return end;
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
 *           long column run begin is listed once by each pass. The mask is
 *           read a band of 8 rows at a time, 16 bytes at a time (32 with
 *           AVX2): a row is scanned for runs only when it holds two aligned
 *           pairs of 0 bytes in a row (one pair, in a short last piece of
 *           the row), looked for only where the band's least bytes hold
 *           them, and the columns (the first 8192 of them as the rows
 *           are read) are sifted band by band, so that only the bands where
 *           a long run can begin or end are read pixel by pixel. Uses no
 *           memory but the stack.
 */
int32_t FindSeeds(uint8_t *const *mask, int32_t width, int32_t height,
                  PixelPoint *seeds, int32_t capacity) {
    return FindSeedsUsing(mask, width, height, seeds, capacity, true);
}

/*
 * FindSeedsUsing
 *
 *   Input:  as FindSeeds; mayUseAvx2: false keeps to the 16-byte sift
 *   Result: as FindSeeds
 *   Notes:  AVX2 is used only when the processor has it (checked once).
 */
int32_t FindSeedsUsing(uint8_t *const *mask, int32_t width, int32_t height,
                       PixelPoint *seeds, int32_t capacity, bool mayUseAvx2) {
    int32_t count = 0;
    if (capacity <= 0 || width <= 0 || height <= 0) return 0;

    // The sift writes no seed, so the seeds and their order are those of a
    // row pass followed by a column pass; the chunks of columns are
    // stored in order, after the row pass.
    const int32_t words = RowWords(RowBytes(width));
    bool avx2 = false;
#if defined(REVERSE_SEEDS_AVX2)
    avx2 = mayUseAvx2 && __builtin_cpu_supports("avx2");
#endif
    (void)mayUseAvx2;
    ColumnSift sift;
    int32_t counts[kSiftWords];  // by word of the chunk: long runs its latest pass found
    for (int32_t chunk = 0; chunk < words; chunk += kSiftWords) {
        const int32_t chunkEnd = words - chunk < kSiftWords ? words : chunk + kSiftWords;
        // The first pass takes the whole chunk. One whose runs overflow
        // stores the words it kept and has counted the runs of the rest,
        // which the next passes then take as many words at a time as
        // those counts allow. A pass stores a word at least, unless its
        // first word alone holds more runs than it keeps; the next pass is
        // then that word alone, which is swept rather than overflow.
        int32_t first = chunk;
        int32_t end = chunkEnd;
        bool rowPass = chunk == 0;
        while (first < chunkEnd) {
            StartSift(&sift, width, first, end - first, avx2, rowPass);
            int32_t stored = 0;
            if (SiftChunk(mask, width, height, &sift, seeds, capacity, &count) ||
                StoreChunkRuns(mask, width, height, &sift, seeds, capacity, &count, &stored))
                return count;
            for (int32_t w = 0; w < sift.words; ++w) counts[first - chunk + w] = sift.wordRuns[w];
            first += stored;
            rowPass = false;
            if (first < chunkEnd) end = NextPassEnd(counts, chunk, first, chunkEnd);
        }
    }
    return count;
}

}  // namespace reverse
