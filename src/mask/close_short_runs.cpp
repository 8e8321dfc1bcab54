// close_short_runs.cpp - removes thin ink from the working mask.
//
// In the mask a clear pixel is ink. Text, thin rules and specks are clear
// runs shorter than 10 pixels along a row or a column; setting them leaves
// only the thick ink areas, such as the dark ground of a banner, clear.
//
// A clear run is long (10 pixels or more) exactly when it holds 10
// consecutive clear pixels; then every pixel of it is kept, and every
// clear pixel of a short run is set. Pixels outside the image count as
// set, so runs that touch an edge are measured to the edge and no further.
//
// Row pass: the pixels at which 10 clear pixels end are an AND of shifted
// copies of the clear pixels (built up as 2, 4, 8, 10); the last pixel of
// a run is such an end exactly when the run is long. Read as one long
// number, most significant pixel first, a row plus these last pixels
// carries through each long run and clears it, while short runs stay as
// they are: the clear pixels of the sum are the short runs. The words of a
// row are added from its end to its start, the carry passing between them.
//
// Column pass: down a column, a clear pixel is kept when it starts 10
// clear pixels or when the pixel above it is clear and kept. The first
// needs the 9 rows below, so the pass sweeps down the rows of a strip,
// loading row r and writing row r - 9, whose fate is then known.
#include <cstdint>
#include <cstring>

#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// Pixel x of the result is pixel x + shift of the pair (high, low), where
// low holds the 64 pixels that follow high's; for one word or two.
template <typename Word>
inline Word PixelsAhead(Word high, Word low, int shift) {
    return (high << shift) | (low >> (kWordPixels - shift));
}
// Pixel x of the result is pixel x - shift of the pair (previous, current).
template <typename Word>
inline Word PixelsBehind(Word previous, Word current, int shift) {
    return (current >> shift) | (previous << (kWordPixels - shift));
}

// Pixels that end 10 clear pixels, from the clear pixels of a word and of
// the word before it; the previous word's parts need be right only in
// their last few pixels, which is all that the shifts bring in.
template <typename Word>
inline Word EndsOfTen(Word previousClear, Word clear) {
    const Word clear2 = clear & PixelsBehind(previousClear, clear, 1);
    const Word previousClear2 = previousClear & (previousClear >> 1);
    const Word clear4 = clear2 & PixelsBehind(previousClear2, clear2, 2);
    const Word previousClear4 = previousClear2 & (previousClear2 >> 2);
    const Word clear8 = clear4 & PixelsBehind(previousClear4, clear4, 4);
    return clear8 & PixelsBehind(previousClear2, clear2, 8);
}

// One row of a pair, loaded a word at a time from its end; a missing row
// loads as all set.
struct RowCursor {
    const uint8_t *row;
    uint64_t pixels;  // the word in hand, pixel order
    uint64_t clear;   // its clear pixels inside the row
};

// Words before a row's last are whole and lie inside the row.
inline void StepBack(RowCursor *cursor, int32_t word) {
    if (cursor->row == nullptr || word < 0) {
        cursor->pixels = ~0ull;
    } else {
        cursor->pixels = LoadPixelWord(cursor->row, word * kWordBytes, kWordBytes);
    }
    cursor->clear = ~cursor->pixels;
}

// True for a word that is all set or all clear: it holds no short run,
// and it passes a carry on exactly when it is clear (a wholly clear word
// lies in a run of 64 or more).
inline bool IsUniform(uint64_t clear) {
    return clear + 1 <= 1;
}

// The row pass on two rows at once (the second may be null), one in each
// lane, from the rows' last words to their first. In each lane the words
// form one long number, pixel 0 the most significant; the last pixels of
// long runs are added to the clear pixels, the carry going from a word to
// the one before it.
void CloseRowPair(uint8_t *first, uint8_t *second, int32_t width) {
    const int32_t rowBytes = RowBytes(width);
    const int32_t last = RowWords(rowBytes) - 1;
    const int32_t lastCount = WordByteCount(rowBytes, last);
    const uint64_t inside = InsidePixels(width, last);
    RowCursor a{first, LoadPixelWord(first, last * kWordBytes, lastCount), 0};
    RowCursor b{second, second != nullptr ? LoadPixelWord(second, last * kWordBytes, lastCount)
                                          : ~0ull, 0};
    a.clear = ~a.pixels & inside;
    b.clear = ~b.pixels & inside;
    WordLanes next = MakeLanes(0, 0);
    WordLanes carry = MakeLanes(0, 0);
    for (int32_t word = last; word >= 0; --word) {
        const WordLanes clear = MakeLanes(a.clear, b.clear);
        const uint64_t pixelsA = a.pixels;
        const uint64_t pixelsB = b.pixels;
        const bool uniform = IsUniform(a.clear) && IsUniform(b.clear);
        StepBack(&a, word - 1);
        StepBack(&b, word - 1);
        if (uniform) {
            carry = clear >> (kWordPixels - 1);
        } else {
            const WordLanes previous = MakeLanes(a.clear, b.clear);
            const WordLanes lastOfRun = clear & ~PixelsAhead(clear, next, 1);
            const WordLanes partial = clear + (lastOfRun & EndsOfTen(previous, clear));
            const WordLanes sum = partial + carry;
            carry = (clear & ~sum) >> (kWordPixels - 1);
            const WordLanes shortRuns = clear & sum;
            const int32_t count = word == last ? lastCount : kWordBytes;
            if (shortRuns[0] != 0) StorePixelWord(first, word * kWordBytes, count, pixelsA | shortRuns[0]);
            if (shortRuns[1] != 0) StorePixelWord(second, word * kWordBytes, count, pixelsB | shortRuns[1]);
        }
        next = clear;
    }
}

// True when every pixel of the row is set.
inline bool RowAllSet(const uint8_t *row, int32_t width) {
    const int32_t wholeBytes = width / 8;
    WordLanes all = MakeLanes(~0ull, ~0ull);
    int32_t at = 0;
    for (; at + 16 <= wholeBytes; at += 16) {
        WordLanes v;
        std::memcpy(&v, row + at, sizeof v);
        all = all & v;
    }
    unsigned rest = 0xFF;
    for (; at < wholeBytes; ++at) rest &= row[at];
    if (width % 8 != 0) rest &= row[wholeBytes] | (0xFFu >> (width % 8));
    return LanesEmpty(~all) && rest == 0xFF;
}

// The column pass works strips of up to this many bytes of each row
// (4096 pixels), a strip at a time from the top row down, in vectors of
// 16 bytes, or of 32 where the processor has AVX2.
constexpr int32_t kStripBytes = 512;

// Helpers of the column pass for either vector type; they take and give
// vectors by address, so that the 32-byte one never crosses a call.
#if defined(__GNUC__) || defined(__clang__)
#define REVERSE_INLINE inline __attribute__((always_inline))
#else
#define REVERSE_INLINE inline
#endif

// The first count bytes at `at` (1 to the vector's size); the rest read
// as set.
template <typename Vector>
REVERSE_INLINE void LoadBytes(Vector *v, const uint8_t *at, int32_t count) {
    if (count == static_cast<int32_t>(sizeof(Vector))) {
        std::memcpy(v, at, sizeof(Vector));  // the common case, inlined
    } else {
        std::memset(v, 0xFF, sizeof(Vector));
        std::memcpy(v, at, static_cast<size_t>(count));
    }
}
template <typename Vector>
REVERSE_INLINE void StoreBytes(uint8_t *at, int32_t count, const Vector &v) {
    if (count == static_cast<int32_t>(sizeof(Vector))) {
        std::memcpy(at, &v, sizeof(Vector));
    } else {
        std::memcpy(at, &v, static_cast<size_t>(count));
    }
}
template <typename Vector>
REVERSE_INLINE bool NoBitSet(const Vector &v) {
    uint64_t any = 0;
    for (size_t lane = 0; lane < sizeof(Vector) / sizeof(uint64_t); ++lane) any |= v[lane];
    return any == 0;
}

// What the column pass keeps of the rows above the one loaded, for each
// vector of a strip; the rings are indexed by row modulo their length.
template <typename Vector>
struct ColumnHistory {
    static constexpr size_t kVectors = static_cast<size_t>(kStripBytes) / sizeof(Vector);
    Vector clear2[4][kVectors];   // rows y and y + 1 clear
    Vector clear4[8][kVectors];   // rows y to y + 3 clear
    Vector clear8[4][kVectors];   // rows y to y + 7 clear
    Vector kept[kVectors];        // row r - 10 kept
    Vector inside[kVectors];      // bits that are pixels of the image
};

// Rows without a clear pixel in the strip after which every entry of the
// history is 0: the rings reach back to row r - 10, and each entry is 0
// once a row it depends on has no clear pixel. From then on such rows
// change nothing and are passed over.
constexpr int32_t kQuietRows = 12;

// The bytes of vector v of a strip that holds `bytes` bytes.
template <typename Vector>
REVERSE_INLINE int32_t VectorByteCount(int32_t bytes, int32_t v) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    const int32_t rest = bytes - v * kBytes;
    return rest < kBytes ? rest : kBytes;
}

// One step of the column pass: row r is loaded, row r - 9 (null above
// the image) written; the ring entries are those of the step's rows.
template <typename Vector>
struct ColumnStep {
    const uint8_t *loaded;    // row r
    const uint8_t *above;     // row r - 1, or null above the image
    uint8_t *written;         // row y = r - 9, or null above the image
    Vector *clear2Now;        // rows r - 1 and r clear
    const Vector *clear2Before;  // from row r - 3
    Vector *clear4Now;        // rows r - 3 to r clear
    const Vector *clear4Before;  // from row r - 7
    Vector *clear8Now;        // rows r - 7 to r clear
    const Vector *clear8Before;  // from row r - 9
    Vector *kept;             // row y - 1 kept, then row y
};

// The step on vector v of the strip, of count bytes, with `inside` the
// bits that are pixels of the image.
template <typename Vector>
REVERSE_INLINE void StepColumns(const ColumnStep<Vector> &step, int32_t v, int32_t count,
                                const Vector &inside) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    Vector pixels;
    LoadBytes(&pixels, step.loaded + v * kBytes, count);
    Vector clear2 = ~pixels & inside;
    if (step.above != nullptr) {
        Vector above;
        LoadBytes(&above, step.above + v * kBytes, count);
        clear2 = clear2 & ~above;
    } else {
        clear2 = clear2 & ~inside;
    }
    const Vector clear4 = step.clear2Before[v] & clear2;
    const Vector clear8 = step.clear4Before[v] & clear4;
    const Vector starts = step.clear8Before[v] & clear2;  // rows y to y + 9 clear
    step.clear2Now[v] = clear2;
    step.clear4Now[v] = clear4;
    step.clear8Now[v] = clear8;
    if (step.written == nullptr) return;
    Vector own;
    LoadBytes(&own, step.written + v * kBytes, count);
    const Vector ownClear = ~own & inside;
    const Vector kept = ownClear & (starts | step.kept[v]);
    step.kept[v] = kept;
    const Vector shortRuns = ownClear & ~kept;
    if (!NoBitSet(shortRuns)) StoreBytes(step.written + v * kBytes, count, own | shortRuns);
}

// The column pass on bytes firstByte to firstByte + stripBytes - 1 of
// every row. Bits are kept in memory order, since every column is worked
// alike.
template <typename Vector>
REVERSE_INLINE void CloseColumnStripWith(uint8_t *const *mask, int32_t width, int32_t height,
                                         int32_t firstByte, int32_t stripBytes) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    const int32_t vectors = (stripBytes + kBytes - 1) / kBytes;
    ColumnHistory<Vector> h;
    std::memset(&h, 0, sizeof h);
    for (int32_t v = 0; v < vectors; ++v) {
        uint8_t inside[sizeof(Vector)] = {};
        for (int32_t b = 0; b < VectorByteCount<Vector>(stripBytes, v); ++b) {
            const int32_t at = firstByte + v * kBytes + b;
            const int32_t pixels = width - at * 8;
            inside[b] = pixels >= 8 ? 0xFF : static_cast<uint8_t>(0xFF00 >> pixels);
        }
        std::memcpy(&h.inside[v], inside, sizeof inside);
    }

    // Vectors before the last lie wholly inside the image.
    const Vector all = ~(h.inside[0] & ~h.inside[0]);
    const int32_t last = vectors - 1;
    const int32_t lastCount = VectorByteCount<Vector>(stripBytes, last);
    constexpr int32_t kReach = 9;
    int32_t quiet = kQuietRows;  // the rows above the image are set
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t *loaded = mask[r] + firstByte;
        Vector anyClear = ~all;
        for (int32_t v = 0; v < last; ++v) {
            Vector pixels;
            LoadBytes(&pixels, loaded + v * kBytes, kBytes);
            anyClear = anyClear | ~pixels;
        }
        Vector pixels;
        LoadBytes(&pixels, loaded + last * kBytes, lastCount);
        anyClear = anyClear | (~pixels & h.inside[last]);
        quiet = NoBitSet(anyClear) ? quiet + 1 : 0;
        if (quiet >= kQuietRows) continue;

        ColumnStep<Vector> step{loaded, r > 0 ? mask[r - 1] + firstByte : nullptr,
                                r >= kReach ? mask[r - kReach] + firstByte : nullptr,
                                h.clear2[(r - 1) & 3], h.clear2[(r - 3) & 3],
                                h.clear4[(r - 3) & 7], h.clear4[(r - 7) & 7],
                                h.clear8[(r - 7) & 3], h.clear8[(r - 9) & 3], h.kept};
        for (int32_t v = 0; v < last; ++v) StepColumns(step, v, kBytes, all);
        StepColumns(step, last, lastCount, h.inside[last]);
    }
    // The last 9 rows start no 10 clear pixels of their own.
    for (int32_t y = height - kReach > 0 ? height - kReach : 0; y < height; ++y) {
        uint8_t *written = mask[y] + firstByte;
        for (int32_t v = 0; v < vectors; ++v) {
            const int32_t count = VectorByteCount<Vector>(stripBytes, v);
            Vector own;
            LoadBytes(&own, written + v * kBytes, count);
            const Vector ownClear = ~own & h.inside[v];
            const Vector kept = ownClear & h.kept[v];
            h.kept[v] = kept;
            const Vector shortRuns = ownClear & ~kept;
            if (!NoBitSet(shortRuns)) StoreBytes(written + v * kBytes, count, own | shortRuns);
        }
    }
}

void CloseColumnStrip(uint8_t *const *mask, int32_t width, int32_t height, int32_t firstByte,
                      int32_t stripBytes) {
    CloseColumnStripWith<WordLanes>(mask, width, height, firstByte, stripBytes);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define REVERSE_HAVE_AVX2_PATH 1
// The same with 32-byte vectors, for processors that have AVX2.
typedef uint64_t WideLanes __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void CloseColumnStripAvx2(uint8_t *const *mask, int32_t width,
                                                          int32_t height, int32_t firstByte,
                                                          int32_t stripBytes) {
    CloseColumnStripWith<WideLanes>(mask, width, height, firstByte, stripBytes);
}
#endif

// Rows that hold a clear pixel are worked in pairs; the rest need nothing.
void CloseRows(uint8_t *const *mask, int32_t width, int32_t height) {
    uint8_t *waiting = nullptr;
    for (int32_t y = 0; y < height; ++y) {
        if (RowAllSet(mask[y], width)) continue;
        if (waiting == nullptr) {
            waiting = mask[y];
        } else {
            CloseRowPair(waiting, mask[y], width);
            waiting = nullptr;
        }
    }
    if (waiting != nullptr) CloseRowPair(waiting, nullptr, width);
}

// The column pass, with 32-byte vectors when avx2 is set (only where
// the processor has AVX2).
void CloseColumns(uint8_t *const *mask, int32_t width, int32_t height, bool avx2) {
    const int32_t rowBytes = RowBytes(width);
    for (int32_t first = 0; first < rowBytes; first += kStripBytes) {
        const int32_t stripBytes = rowBytes - first < kStripBytes ? rowBytes - first : kStripBytes;
#ifdef REVERSE_HAVE_AVX2_PATH
        if (avx2) {
            CloseColumnStripAvx2(mask, width, height, first, stripBytes);
            continue;
        }
#endif
        CloseColumnStrip(mask, width, height, first, stripBytes);
    }
    (void)avx2;
}

void CloseShortRunsUsing(uint8_t *const *mask, int32_t width, int32_t height, bool avx2) {
    if (width <= 0 || height <= 0) return;
    CloseRows(mask, width, height);
    CloseColumns(mask, width, height, avx2);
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
 *           few kilobytes of stack. The column pass works 32 bytes of a
 *           row at a time where the processor has AVX2, 16 elsewhere.
 */
void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height) {
#ifdef REVERSE_HAVE_AVX2_PATH
    CloseShortRunsUsing(mask, width, height, __builtin_cpu_supports("avx2"));
#else
    CloseShortRunsUsing(mask, width, height, false);
#endif
}

// The same on any processor, as CloseShortRuns works where there is no
// AVX2.
void CloseShortRunsWithoutAvx2(uint8_t *const *mask, int32_t width, int32_t height) {
    CloseShortRunsUsing(mask, width, height, false);
}

}  // namespace reverse
