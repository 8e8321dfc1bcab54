// SPDX-License-Identifier: BSD-2-Clause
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
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "mask/mask.h"

namespace reverse {

namespace {

// The vector helpers take and give vectors by address, so that a 32-byte
// one never crosses a call compiled without AVX.
#if defined(__GNUC__) || defined(__clang__)
#define REVERSE_INLINE inline __attribute__((always_inline))
#else
#define REVERSE_INLINE inline
#endif

// The row pass works a word of several rows at once, one row in each
// 64-bit lane of a vector: two with 16-byte vectors, four with 32-byte
// ones where the processor has AVX2.
template <typename Vector>
constexpr int32_t kLanesOf = static_cast<int32_t>(sizeof(Vector) / sizeof(uint64_t));

template <typename Vector>
REVERSE_INLINE bool NoBitSet(const Vector &v) {
    uint64_t any = 0;
    for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane) any |= v[lane];
    return any == 0;
}

// The bits of b that a does not have.
template <typename Vector>
REVERSE_INLINE void BitsNotIn(Vector *bits, const Vector &a, const Vector &b) {
    *bits = b & ~a;
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define REVERSE_HAVE_AVX2_PATH 1
// Four words, for the passes compiled for AVX2.
typedef uint64_t WideLanes __attribute__((vector_size(32)));

// The test of a whole vector at once, which the passes make at every
// step: ORing its lanes together would take them out one by one. The
// AVX2 form is not forced inline, as the templates that call it are not
// compiled for AVX2; the compiler inlines it once they have been inlined
// into the passes that are.
__attribute__((target("avx2"))) inline bool NoBitSet(const WideLanes &v) {
    const auto bits = (__m256i)v;
    return _mm256_testz_si256(bits, bits) != 0;
}

__attribute__((target("avx2"))) inline bool NoCommonBit(const WideLanes &a, const WideLanes &b) {
    return _mm256_testz_si256((__m256i)a, (__m256i)b) != 0;
}

// As one instruction that the compiler sees no further into. Written as
// b & ~a, GCC rewrites the passes' expressions around it into forms that
// take more operations: in the row pass it took the carry's clear & ~sum
// for set - x and the sum ~set + x for x - set - 1, three operations where
// one would do; in the column pass the row written, set but for the kept
// pixels, as own | ~(starts | kept), two.
//
// Not on Windows: there the mingw-w64 build (GCC 12) of the closing with
// this form gave wrong masks on rows wider than a strip and on tall masks
// (the differential tests failed under Wine), while the plain b & ~a is
// right, so Windows keeps the plain form and its extra operations.
#if !defined(_WIN32)
__attribute__((target("avx2"))) inline void BitsNotIn(WideLanes *bits, const WideLanes &a,
                                                      const WideLanes &b) {
    *bits = (WideLanes)_mm256_andnot_si256((__m256i)a, (__m256i)b);
}
#endif

// Eight words, for the passes compiled for AVX-512 (foundation and byte
// instructions).
typedef uint64_t WidestLanes __attribute__((vector_size(64)));
#define REVERSE_AVX512 "avx512f,avx512bw"
__attribute__((target(REVERSE_AVX512))) inline bool NoBitSet(const WidestLanes &v) {
    const auto bits = (__m512i)v;
    return _mm512_test_epi64_mask(bits, bits) == 0;
}
inline __attribute__((always_inline)) bool NoBitSet(const WordLanes &v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8((__m128i)v, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Exchanges memory order and pixel order in each lane. With 32-byte
// vectors (compiled for AVX2 only) that is one byte shuffle; the 16-byte
// lanes of SSE2 have no byte shuffle, so each lane is swapped apart.
// (WebAssembly SIMD works 32 bytes a step: see PairedLanes below.)
#if !defined(__wasm_simd128__)
REVERSE_INLINE void SwapLaneBytes(WordLanes *v) {
    for (int32_t lane = 0; lane < kLanesOf<WordLanes>; ++lane)
        (*v)[lane] = SwapToPixelOrder((*v)[lane]);
}
#endif
#ifdef REVERSE_HAVE_AVX2_PATH
typedef uint8_t WideBytes __attribute__((vector_size(32)));
REVERSE_INLINE void SwapLaneBytes(WideLanes *v) {
    if constexpr (std::endian::native != std::endian::big) {
        const WideBytes bytes = (WideBytes)*v;
        *v = (WideLanes)__builtin_shufflevector(bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13,
                                                12, 11, 10, 9, 8, 23, 22, 21, 20, 19, 18, 17, 16,
                                                31, 30, 29, 28, 27, 26, 25, 24);
    }
}
typedef uint8_t WidestBytes __attribute__((vector_size(64)));
REVERSE_INLINE void SwapLaneBytes(WidestLanes *v) {
    if constexpr (std::endian::native != std::endian::big) {
        const WidestBytes bytes = (WidestBytes)*v;
        *v = (WidestLanes)__builtin_shufflevector(
            bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 23, 22, 21, 20, 19,
            18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24, 39, 38, 37, 36, 35, 34, 33, 32, 47, 46, 45,
            44, 43, 42, 41, 40, 55, 54, 53, 52, 51, 50, 49, 48, 63, 62, 61, 60, 59, 58, 57, 56);
    }
}
#endif

#if defined(__wasm_simd128__)
// WebAssembly SIMD has 16-byte vectors only, but the passes gain from
// working 32 bytes a step, as the AVX2 ones do: the compiler splits each
// operation on this type into two, and the steps' bookkeeping (the tests
// for quiet vectors, the loop) is paid once for both.
typedef uint64_t PairedLanes __attribute__((vector_size(32)));
REVERSE_INLINE bool NoBitSet(const PairedLanes &v) {
    const WordLanes either = __builtin_shufflevector(v, v, 0, 1) | __builtin_shufflevector(v, v, 2, 3);
    return !wasm_v128_any_true((v128_t)either);
}
REVERSE_INLINE void SwapLaneBytes(PairedLanes *v) {
    typedef uint8_t PairedBytes __attribute__((vector_size(32)));
    const PairedBytes bytes = (PairedBytes)*v;
    *v = (PairedLanes)__builtin_shufflevector(bytes, bytes, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13,
                                              12, 11, 10, 9, 8, 23, 22, 21, 20, 19, 18, 17, 16,
                                              31, 30, 29, 28, 27, 26, 25, 24);
}
#endif

// True when a and b have no bit set in common; where the vectors have a
// test for that, it takes the place of the AND.
template <typename Vector>
REVERSE_INLINE bool NoCommonBit(const Vector &a, const Vector &b) {
    return NoBitSet(a & b);
}

// Eight bytes at byte `at` of the row in each lane, in pixel order.
template <typename Vector>
REVERSE_INLINE void LoadLaneWords(Vector *pixels, uint8_t *const *rows, int32_t at) {
    for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane) {
        uint64_t word = 0;
        std::memcpy(&word, rows[lane] + at, sizeof word);
        (*pixels)[lane] = word;
    }
    SwapLaneBytes(pixels);
}
#if defined(__wasm_simd128__)
// Four words made one vector from registers: a lane written by its index
// would go through memory, and the vector load after the word's store
// waits for it.
REVERSE_INLINE void LoadLaneWords(PairedLanes *pixels, uint8_t *const *rows, int32_t at) {
    uint64_t words[4];
    for (int32_t lane = 0; lane < 4; ++lane) std::memcpy(&words[lane], rows[lane] + at, 8);
    *pixels = PairedLanes{words[0], words[1], words[2], words[3]};
    SwapLaneBytes(pixels);
}
#endif
template <typename Vector>
REVERSE_INLINE void StoreLaneWords(uint8_t *const *rows, int32_t at, const Vector &pixels) {
    Vector words = pixels;
    SwapLaneBytes(&words);
    // Unrolled, each lane is stored straight from the vector register;
    // as a loop the vector goes through memory first.
#pragma GCC unroll 8
    for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane) {
        const uint64_t word = words[lane];
        std::memcpy(rows[lane] + at, &word, sizeof word);
    }
}
#ifdef REVERSE_HAVE_AVX2_PATH
// The same for four rows with AVX2. The words are gathered by broadcast
// loads, which take no shuffle, and blends, which any vector unit does,
// rather than by inserts, which take the shuffle units that the pass's
// shifts need; and the two upper words of each 16-byte half are stored
// from it directly, so that four stores take one shuffle, not three.
// Measured, the closing of 600-dpi pages took 0.97 to 0.98 of its time;
// at 300 dpi the change was within the noise.
__attribute__((target("avx2"))) inline __m256i SpreadWord(const uint8_t *at) {
    long long word = 0;
    std::memcpy(&word, at, sizeof word);
    return _mm256_set1_epi64x(word);
}
__attribute__((target("avx2"))) inline void LoadLaneWords(WideLanes *pixels,
                                                          uint8_t *const *rows, int32_t at) {
    const __m256i low =
        _mm256_blend_epi32(SpreadWord(rows[0] + at), SpreadWord(rows[1] + at), 0x0C);
    const __m256i high =
        _mm256_blend_epi32(SpreadWord(rows[2] + at), SpreadWord(rows[3] + at), 0xC0);
    *pixels = (WideLanes)_mm256_blend_epi32(low, high, 0xF0);
    SwapLaneBytes(pixels);
}
__attribute__((target("avx2"))) inline void StoreLaneWords(uint8_t *const *rows, int32_t at,
                                                           const WideLanes &pixels) {
    WideLanes words = pixels;
    SwapLaneBytes(&words);
    const __m128i low = _mm256_castsi256_si128((__m256i)words);
    const __m128i high = _mm256_extracti128_si256((__m256i)words, 1);
    // The stores of the upper words are those of two floats, which need
    // no alignment (that of a double would, to the letter).
    _mm_storel_epi64(reinterpret_cast<__m128i *>(rows[0] + at), low);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(rows[1] + at), _mm_castsi128_ps(low));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(rows[2] + at), high);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(rows[3] + at), _mm_castsi128_ps(high));
}
#endif

// The last word of the rows, which holds `count` bytes (1 to 8). A short
// one of a row of at least eight bytes is read as the row's last eight
// bytes at once, shifted into place; the bytes before it that the load
// brings along are kept aside in *window. Gathered a byte at a time, it
// would make the processor wait for those stores before the word can be
// read.
template <typename Vector>
REVERSE_INLINE void LoadLastWords(Vector *pixels, uint8_t *const *rows, int32_t rowBytes,
                                  int32_t count, Vector *window) {
    const int32_t at = rowBytes - kWordBytes;
    if (count == kWordBytes) {
        LoadLaneWords(pixels, rows, at);
    } else if (rowBytes >= kWordBytes) {
        LoadLaneWords(window, rows, at);
        *pixels = *window << (8 * (kWordBytes - count));
    } else {
        for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane)
            (*pixels)[lane] = LoadPixelWord(rows[lane], 0, count);
    }
}

// Stores the last word of the rows as LoadLastWords read it: a short one
// goes back as the row's last eight bytes, those before it as they were
// read (the word before is stored after it, when it changes).
template <typename Vector>
REVERSE_INLINE void StoreLastWords(uint8_t *const *rows, int32_t rowBytes, int32_t count,
                                   const Vector &window, const Vector &pixels) {
    const int32_t at = rowBytes - kWordBytes;
    if (count == kWordBytes) {
        StoreLaneWords(rows, at, pixels);
    } else if (rowBytes >= kWordBytes) {
        const int32_t shift = 8 * (kWordBytes - count);
        const Vector before = window & ~(~(window & ~window) >> shift);
        StoreLaneWords(rows, at, before | (pixels >> shift));
    } else {
        for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane)
            StorePixelWord(rows[lane], 0, count, pixels[lane]);
    }
}

// The row pass's step on a word of a group of rows, one in each lane; the
// words are worked from the rows' last to their first. In each lane the
// words form one long number, pixel 0 the most significant; the last pixels of long runs are added to
// the clear pixels, the carry going from a word to the one before it. A
// word that is all set or all clear holds no short run, and it passes a
// carry on exactly when it is clear (it lies in a run of 64 or more). A
// row may stand in more than one lane: each lane then writes the same.
//
// A step works with the set pixels, so that the shifts bring in clear
// ones: ORing 10 shifted copies (built up as 1, 2, 4, 8, 10) leaves clear
// the pixels at which 10 clear pixels end if the pixels before the word
// were all clear. For pixels 0 to 8 that holds only as far back as the
// previous word's trailing clear pixels reach: with x its set pixels,
// they are ~x & (x - 1), whose complement x | -x one shift moves onto the
// word's first 9 pixels. That stands for the previous word's part of each
// shifted copy, which would take three more operations at each of the
// four steps.
//
// Of these ends, the last of a run is the one before a set pixel. At
// pixel 63 that pixel is in the next word; without it, the end is added
// ORed with the carry from the next word, as the two are both 1 only
// where the run goes on into the next word, and it is long there too, so
// the next word passes on its carry. The sum is then written ORed with the
// pixels as read: its bits outside the clear pixels are where the carry
// left a run, just before it, which is set already.
//
// `pixels` is the word as read, `set` the same with the pixels outside the
// row set (kWhole when there are none), `previous` the word before, or all
// set before a row's first.
// Gives false, and writes nothing, when the word holds no short run.
template <bool kWhole, typename Vector>
REVERSE_INLINE bool ShortRunsOfWord(Vector *written, Vector *carry, const Vector &pixels,
                                    const Vector &set, const Vector &previous) {
    const Vector zero = set & ~set;
    const Vector one = ~zero >> 63;
    // set + 1 is 0 in a lane that is all set and 1 in one that is all
    // clear: the carry it passes on.
    const Vector wrapped = set + one;
    if (NoCommonBit(wrapped, ~one)) {  // every lane all set or all clear
        *carry = wrapped;
        return false;
    }
    const Vector set2 = set | (set >> 1);
    const Vector set4 = set2 | (set2 >> 2);
    const Vector set8 = set4 | (set4 >> 4);
    const Vector notTrailing = previous | (zero - previous);
    const Vector notEnds = set8 | (set2 >> 8) | (notTrailing << 55);
    // The ends before a set pixel, pixel 63's ORed with the carry.
    Vector lastEnds;
    BitsNotIn(&lastEnds, notEnds, (set << 1) | one);
    lastEnds = lastEnds | *carry;
    // The sum of the clear pixels and lastEnds is never formed: its
    // complement is set - lastEnds (as ~a is -a - 1), which takes no
    // complement of the set pixels, and the clear pixels that it leaves
    // are where the carry came out of the word.
    const Vector notSum = set - lastEnds;
    Vector left;
    BitsNotIn(&left, set, notSum);
    *carry = left >> 63;
    // A whole word is its set pixels, which the sum's complement holds
    // everywhere but in the clear pixels that it leaves.
    if constexpr (kWhole)
        *written = ~left;
    else
        *written = pixels | ~notSum;
    return true;
}

// The row pass on a group of rows, the step above on each word, the last
// and the first apart, so that the loop over the others keeps its vectors
// in registers and loads the word before without a test. Every lane of a
// word with a short run is written, changed or not: a branch on each
// would be hard to foresee.
template <typename Vector>
REVERSE_INLINE void CloseRowGroup(uint8_t *const *group, int32_t width) {
    // The rows' addresses copied out of the caller's array, which is
    // indexed by a variable and so lives in memory: copies can stay in
    // registers, where the loop would load them again at every step.
    uint8_t *rows[kLanesOf<Vector>];
    for (int32_t lane = 0; lane < kLanesOf<Vector>; ++lane) rows[lane] = group[lane];
    const int32_t rowBytes = RowBytes(width);
    const int32_t last = RowWords(rowBytes) - 1;
    const int32_t lastCount = WordByteCount(rowBytes, last);
    const uint64_t inside = InsidePixels(width, last);
    Vector window{};
    Vector pixels{};  // the rows' last words, pixel order
    LoadLastWords(&pixels, rows, rowBytes, lastCount, &window);
    Vector set = pixels;  // the pixels outside the row read as set
    for (int32_t i = 0; i < kLanesOf<Vector>; ++i) set[i] |= ~inside;
    const Vector zero = set & ~set;
    // Words before a row's last are whole and lie inside the row; the
    // pixels before a row's first are set.
    Vector previous = ~zero;
    if (last > 0) LoadLaneWords(&previous, rows, (last - 1) * kWordBytes);
    Vector carry = zero;
    Vector written;
    if (ShortRunsOfWord<false>(&written, &carry, pixels, set, previous))
        StoreLastWords(rows, rowBytes, lastCount, window, written);
    if (last == 0) return;
    for (int32_t word = last - 1; word > 0; --word) {
        const Vector current = previous;
        LoadLaneWords(&previous, rows, (word - 1) * kWordBytes);
        if (ShortRunsOfWord<true>(&written, &carry, current, current, previous))
            StoreLaneWords(rows, word * kWordBytes, written);
    }
    if (ShortRunsOfWord<true>(&written, &carry, previous, previous, ~zero))
        StoreLaneWords(rows, 0, written);
}

// The column pass works strips of up to this many bytes of each row
// (4096 pixels), a strip at a time from the top row down, in vectors of
// 16 bytes, or of 32 where the processor has AVX2. Within a strip it
// works blocks of kBlockRows rows, and each vector of the strip down the
// whole block before the next: what a vector's columns carry from row to
// row then stays in registers for the block, where kept from row to row
// across the strip it would be stored and loaded again at every step.
// The rows of a block and the 9 above it (about 20 kilobytes) stay in
// the first-level cache while the vectors of the strip go through them.
constexpr int32_t kStripBytes = 512;
constexpr int32_t kBlockRows = 32;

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

// What the column pass carries down the columns of one vector, after the
// step that loaded row r - 1 (the step on row r loads row r and writes
// row r - 9, whose fate is then known). Index 0 of each array is the
// newest entry.
template <typename Vector>
struct ColumnCarry {
    Vector clear1;      // row r - 1 clear
    Vector clear2[2];   // rows r - 2 to r - 1 clear, then r - 3 to r - 2
    Vector clear4[4];   // rows r - 4 to r - 1 clear, and so on to r - 7 to r - 4
    Vector clear8[2];   // rows r - 8 to r - 1 clear, then r - 9 to r - 2
    Vector kept;        // row r - 10 kept
};

// What the column pass keeps of each vector of a strip between blocks.
template <typename Vector>
struct ColumnHistory {
    static constexpr size_t kVectors = static_cast<size_t>(kStripBytes) / sizeof(Vector);
    ColumnCarry<Vector> carry[kVectors];
    Vector inside[kVectors];  // bits that are pixels of the image
    int32_t quiet[kVectors];  // rows just above the block without a clear pixel in the vector
};

// How far a step reaches up: the step on row r writes row r - 9. Below 9
// rows without a clear pixel (in the strip, or in one vector of it) the
// rows are passed over up to the next with one: those steps would write
// rows with nothing to set, and every value they would carry is 0. Quiet
// rows are counted up to 9 only, as no more matter.
constexpr int32_t kReach = 9;

// Where vector v of a strip of `bytes` bytes starts, and how many bytes
// it holds. A strip that is not a whole number of vectors but at least
// one long ends in a whole vector that overlaps the one before it, rather
// than in a short one, whose loads and stores would each be a call of
// memcpy. Each vector keeps its own carry, so the columns they share are
// worked twice. The second time reads some rows as the first left them
// and some as they were; either way a pixel of a long run is clear, and
// the rows it writes hold only long runs by then, so it keeps them all
// and changes nothing.
template <typename Vector>
REVERSE_INLINE int32_t VectorStart(int32_t bytes, int32_t v) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    return v * kBytes + kBytes <= bytes || bytes < kBytes ? v * kBytes : bytes - kBytes;
}
template <typename Vector>
REVERSE_INLINE int32_t VectorByteCount(int32_t bytes, int32_t v) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    const int32_t rest = bytes - VectorStart<Vector>(bytes, v);
    return rest < kBytes ? rest : kBytes;
}

// True when the vector of count bytes at byte `at` of row r, with
// `inside` the bits that are pixels of the image, holds a clear pixel.
template <typename Vector>
REVERSE_INLINE bool VectorHasClear(uint8_t *const *mask, int32_t r, int32_t at, int32_t count,
                                   const Vector &inside) {
    Vector pixels;
    LoadBytes(&pixels, mask[r] + at, count);
    return !NoBitSet(~pixels & inside);
}

// Row r of one vector taken into the runs of clear rows that end at it:
// the new entries take the places of the oldest of each kind that they
// are made from (*olderClear2: rows r - 3 to r - 2 clear, *oldestClear4:
// r - 7 to r - 4, *olderClear8: r - 9 to r - 2), and c's row r - 1 becomes
// row r; *starts receives the pixels at which rows r - 9 to r are all
// clear.
template <typename Vector>
REVERSE_INLINE void TakeColumnRow(uint8_t *const *mask, int32_t r, int32_t at, int32_t count,
                                  const Vector &inside, ColumnCarry<Vector> *c,
                                  Vector *olderClear2, Vector *oldestClear4, Vector *olderClear8,
                                  Vector *starts) {
    Vector pixels;
    LoadBytes(&pixels, mask[r] + at, count);
    Vector clear;
    BitsNotIn(&clear, pixels, inside);
    const Vector clear2 = c->clear1 & clear;
    const Vector clear4 = *olderClear2 & clear2;
    const Vector clear8 = *oldestClear4 & clear4;
    *starts = *olderClear8 & clear2;
    c->clear1 = clear;
    *olderClear2 = clear2;
    *oldestClear4 = clear4;
    *olderClear8 = clear8;
}

// The column pass's step on row r of one vector, which takes row r in as
// TakeColumnRow does and writes row r - 9; c's kept pixels become those
// of the row written. A kept pixel is clear, so the row written is set but
// for its kept pixels, and for the bits outside the image, which keep
// their values.
template <typename Vector>
REVERSE_INLINE void ColumnStep(uint8_t *const *mask, int32_t r, int32_t at, int32_t count,
                               const Vector &inside, ColumnCarry<Vector> *c,
                               Vector *olderClear2, Vector *oldestClear4, Vector *olderClear8) {
    Vector starts;
    TakeColumnRow(mask, r, at, count, inside, c, olderClear2, oldestClear4, olderClear8,
                  &starts);
    uint8_t *written = mask[r - kReach] + at;
    Vector own;
    LoadBytes(&own, written, count);
    // Both lie inside the image, so ANDing with `inside` is not needed.
    BitsNotIn(&c->kept, own, starts | c->kept);
    Vector keptOnly;
    BitsNotIn(&keptOnly, c->kept, inside);
    // Every row is written, changed or not: on busy pages a branch on
    // whether it changed would be hard to foresee.
    StoreBytes(written, count, keptOnly | (own & ~inside));
}

// Rows first to end - 1 of one vector of count bytes at byte `at` of
// every row, with `inside` the bits that are pixels of the image: each
// row r is loaded and row r - 9 written. A clear pixel is kept when it
// starts 10 clear pixels or the pixel above it is kept.
template <typename Vector>
REVERSE_INLINE void CloseColumnBlock(uint8_t *const *mask, int32_t at, int32_t count,
                                     const Vector &inside, int32_t first, int32_t end,
                                     ColumnCarry<Vector> *carried, int32_t *quiet) {
    ColumnCarry<Vector> c = *carried;
    if (*quiet >= kReach) {
        // Below quiet rows the rows are passed over up to the first with a
        // clear pixel. The rows these steps would write have nothing to
        // set; what they would carry is 0, the kept pixels too, as they are
        // only ever ANDed with a quiet row's clear pixels next.
        int32_t r = first;
        while (r < end && !VectorHasClear(mask, r, at, count, inside)) ++r;
        if (r > first) {
            const Vector zero = inside & ~inside;
            c = ColumnCarry<Vector>{zero, {zero, zero}, {zero, zero, zero, zero}, {zero, zero},
                                    zero};
            if (r == end) {
                *carried = c;
                return;
            }
            first = r;
        }
    }
    int32_t r = first;
    if (first >= kReach) {
        // Four rows a step, each taking the place of the oldest entries
        // in turn; after four rows they are back in order, newest first,
        // so that the arrays are never moved along.
        for (; r + 4 <= end; r += 4) {
            ColumnStep(mask, r, at, count, inside, &c, &c.clear2[1], &c.clear4[3], &c.clear8[1]);
            ColumnStep(mask, r + 1, at, count, inside, &c, &c.clear2[0], &c.clear4[2],
                       &c.clear8[0]);
            ColumnStep(mask, r + 2, at, count, inside, &c, &c.clear2[1], &c.clear4[1],
                       &c.clear8[1]);
            ColumnStep(mask, r + 3, at, count, inside, &c, &c.clear2[0], &c.clear4[0],
                       &c.clear8[0]);
        }
    }
    for (; r < end; ++r) {
        // The first 9 rows write no row: they are only taken in.
        if (r < kReach) {
            Vector starts;
            TakeColumnRow(mask, r, at, count, inside, &c, &c.clear2[1], &c.clear4[3],
                          &c.clear8[1], &starts);
        } else {
            ColumnStep(mask, r, at, count, inside, &c, &c.clear2[1], &c.clear4[3], &c.clear8[1]);
        }
        const Vector newest2 = c.clear2[1];
        c.clear2[1] = c.clear2[0];
        c.clear2[0] = newest2;
        const Vector newest4 = c.clear4[3];
        c.clear4[3] = c.clear4[2];
        c.clear4[2] = c.clear4[1];
        c.clear4[1] = c.clear4[0];
        c.clear4[0] = newest4;
        const Vector newest8 = c.clear8[1];
        c.clear8[1] = c.clear8[0];
        c.clear8[0] = newest8;
    }
    *carried = c;
    // The quiet rows at the block's end, up to 9 and not above `first`.
    int32_t quietRows = 0;
    while (quietRows < kReach && end - 1 - quietRows >= first &&
           !VectorHasClear(mask, end - 1 - quietRows, at, count, inside))
        ++quietRows;
    *quiet = quietRows;
}

void CloseRows(uint8_t *const *mask, int32_t width, int32_t height, int32_t vectorBytes);

// The row pass works this many rows ahead of the column pass when the two
// are interleaved (about 40 kilobytes of an A4 page at 300 dpi).
constexpr int32_t kRowPassBand = 4 * kBlockRows;

// The column pass on bytes firstByte to firstByte + stripBytes - 1 of
// every row. Bits are kept in memory order, since every column is worked
// alike.
//
// With rowPassVectorBytes not 0 the row pass is run here too, band by
// band of kRowPassBand rows with vectors of that many bytes, each band
// just before the column pass first reads it: the column pass then finds
// the rows in the cache, where after a row pass over the whole mask it
// would read them from memory again. The column pass reads only rows
// that the row pass has done, and the row pass of a row depends on
// nothing but the row, so the mask comes out the same.
template <typename Vector>
REVERSE_INLINE void CloseColumnStripWith(uint8_t *const *mask, int32_t width, int32_t height,
                                         int32_t firstByte, int32_t stripBytes,
                                         int32_t rowPassVectorBytes) {
    const int32_t vectors = (stripBytes + static_cast<int32_t>(sizeof(Vector)) - 1) /
                            static_cast<int32_t>(sizeof(Vector));
    ColumnHistory<Vector> h;
    std::memset(&h, 0, sizeof h);  // the rows above the image are set
    for (int32_t v = 0; v < vectors; ++v) {
        h.quiet[v] = kReach;
        uint8_t inside[sizeof(Vector)] = {};
        for (int32_t b = 0; b < VectorByteCount<Vector>(stripBytes, v); ++b) {
            const int32_t at = firstByte + VectorStart<Vector>(stripBytes, v) + b;
            const int32_t pixels = width - at * 8;
            inside[b] = static_cast<uint8_t>(pixels >= 8 ? 0xFF : 0xFF00 >> pixels);
        }
        std::memcpy(&h.inside[v], inside, sizeof inside);
    }

    // Vectors before the last are whole and lie wholly inside the image.
    const Vector all = ~(h.inside[0] & ~h.inside[0]);
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    const int32_t last = vectors - 1;
    const int32_t lastAt = firstByte + VectorStart<Vector>(stripBytes, last);
    const int32_t lastCount = VectorByteCount<Vector>(stripBytes, last);
    int32_t quiet = kReach;  // rows just above the block without a clear pixel in the strip
    int32_t rowPassed = 0;   // rows the row pass has done here
    for (int32_t first = 0; first < height; first += kBlockRows) {
        const int32_t end = height - first < kBlockRows ? height : first + kBlockRows;
        if (rowPassVectorBytes != 0 && rowPassed < end) {
            const int32_t bandEnd = height - first < kRowPassBand ? height : first + kRowPassBand;
            CloseRows(mask + first, width, bandEnd - first, rowPassVectorBytes);
            rowPassed = bandEnd;
        }
        int32_t start = first;
        if (quiet >= kReach) {
            // Below quiet rows the rows are tested a row at a time first,
            // and those without a clear pixel in the strip passed over, as
            // the vectors would pass over them (their carry is 0 there but
            // for the kept pixels, which are 0 below a quiet row).
            for (; start < end; ++start) {
                const uint8_t *row = mask[start];
                Vector anyClear = ~all;
                for (int32_t v = 0; v < last; ++v) {
                    Vector pixels;
                    LoadBytes(&pixels, row + firstByte + v * kBytes, kBytes);
                    anyClear = anyClear | ~pixels;
                }
                Vector pixels;
                LoadBytes(&pixels, row + lastAt, lastCount);
                anyClear = anyClear | (~pixels & h.inside[last]);
                if (!NoBitSet(anyClear)) break;
            }
            if (start > first)
                for (int32_t v = 0; v < vectors; ++v) h.carry[v].kept = all & ~all;
            if (start == end) continue;
        }
        for (int32_t v = 0; v < last; ++v)
            CloseColumnBlock(mask, firstByte + v * kBytes, kBytes, all, start, end, &h.carry[v],
                             &h.quiet[v]);
        CloseColumnBlock(mask, lastAt, lastCount, h.inside[last], start, end, &h.carry[last],
                         &h.quiet[last]);
        quiet = h.quiet[0];
        for (int32_t v = 1; v < vectors; ++v) quiet = h.quiet[v] < quiet ? h.quiet[v] : quiet;
    }
    // The last 9 rows start no 10 clear pixels of their own.
    for (int32_t y = height - kReach > 0 ? height - kReach : 0; y < height; ++y) {
        uint8_t *written = mask[y] + firstByte;
        for (int32_t v = 0; v < vectors; ++v) {
            const int32_t at = VectorStart<Vector>(stripBytes, v);
            const int32_t count = VectorByteCount<Vector>(stripBytes, v);
            Vector own;
            LoadBytes(&own, written + at, count);
            const Vector ownClear = ~own & h.inside[v];
            const Vector kept = ownClear & h.carry[v].kept;
            h.carry[v].kept = kept;
            const Vector shortRuns = ownClear & ~kept;
            if (!NoBitSet(shortRuns)) StoreBytes(written + at, count, own | shortRuns);
        }
    }
}

void CloseColumnStrip(uint8_t *const *mask, int32_t width, int32_t height, int32_t firstByte,
                      int32_t stripBytes, int32_t rowPassVectorBytes) {
#if defined(__wasm_simd128__)
    CloseColumnStripWith<PairedLanes>(mask, width, height, firstByte, stripBytes,
                                      rowPassVectorBytes);
#else
    CloseColumnStripWith<WordLanes>(mask, width, height, firstByte, stripBytes,
                                    rowPassVectorBytes);
#endif
}

// True when every pixel of the row is set: its whole bytes are ANDed a
// vector at a time, the last vector ending at the last whole byte and
// overlapping the one before it, so that a row's last bytes take no loop
// of words and bytes (on an A4 row at 300 dpi, 2 words and 6 bytes after
// 9 vectors, on every row of the page). A row shorter than a vector is
// ANDed a word, then a byte at a time.
template <typename Vector>
REVERSE_INLINE bool RowAllSet(const uint8_t *row, int32_t width) {
    constexpr auto kBytes = static_cast<int32_t>(sizeof(Vector));
    const int32_t wholeBytes = width / 8;
    int32_t at = 0;
    if (wholeBytes >= kBytes) {
        Vector all;
        LoadBytes(&all, row, kBytes);
        for (at = kBytes; at + kBytes <= wholeBytes; at += kBytes) {
            Vector v;
            LoadBytes(&v, row + at, kBytes);
            all = all & v;
        }
        if (at < wholeBytes) {
            Vector v;
            LoadBytes(&v, row + wholeBytes - kBytes, kBytes);
            all = all & v;
            at = wholeBytes;
        }
        if (!NoBitSet(~all)) return false;
    }
    uint64_t rest = ~0ull;
    for (; at + kWordBytes <= wholeBytes; at += kWordBytes) {
        uint64_t word = 0;
        std::memcpy(&word, row + at, sizeof word);
        rest &= word;
    }
    for (; at < wholeBytes; ++at) rest &= 0xFFFFFFFFFFFFFF00ull | row[at];
    if (width % 8 != 0) rest &= 0xFFFFFFFFFFFFFF00ull | row[wholeBytes] | (0xFFu >> (width % 8));
    return rest == ~0ull;
}

// The vectors in which the row pass looks for rows without a clear pixel:
// 32 bytes where it works in 64-byte ones, as those loads would span two
// cache lines.
#ifdef REVERSE_HAVE_AVX2_PATH
template <typename Vector>
using TestLanes = std::conditional_t<sizeof(Vector) == 64, WideLanes, Vector>;
#else
template <typename Vector>
using TestLanes = Vector;
#endif

// The row pass: rows that hold a clear pixel are worked a group at a
// time; the rest need nothing. The last group is filled up with its last
// row.
template <typename Vector>
REVERSE_INLINE void CloseRowsWith(uint8_t *const *mask, int32_t width, int32_t height) {
    constexpr int32_t kLanes = kLanesOf<Vector>;
    // A row joins the group at its end, the others moving down one place,
    // so that the array is indexed by constants only and can live in
    // registers. Stored at a variable index it lived in memory, and the
    // group's vector loads of the addresses, just after their stores,
    // waited for those stores to reach the cache.
    uint8_t *group[sizeof(Vector) / sizeof(uint64_t)] = {};
    int32_t grouped = 0;
    for (int32_t y = 0; y < height; ++y) {
        if (RowAllSet<TestLanes<Vector>>(mask[y], width)) continue;
#pragma GCC unroll 8
        for (int32_t i = 0; i + 1 < kLanes; ++i) group[i] = group[i + 1];
        group[kLanes - 1] = mask[y];
        if (++grouped == kLanes) {
            CloseRowGroup<Vector>(group, width);
            grouped = 0;
        }
    }
    if (grouped == 0) return;
    for (int32_t i = 0; i < kLanes - grouped; ++i) group[i] = group[kLanes - 1];
    CloseRowGroup<Vector>(group, width);
}

#ifdef REVERSE_HAVE_AVX2_PATH
// The passes with 32-byte vectors, for processors that have AVX2.
__attribute__((target("avx2"))) void CloseColumnStripAvx2(uint8_t *const *mask, int32_t width,
                                                          int32_t height, int32_t firstByte,
                                                          int32_t stripBytes,
                                                          int32_t rowPassVectorBytes) {
    CloseColumnStripWith<WideLanes>(mask, width, height, firstByte, stripBytes,
                                    rowPassVectorBytes);
}
__attribute__((target("avx2"))) void CloseRowsAvx2(uint8_t *const *mask, int32_t width,
                                                   int32_t height) {
    CloseRowsWith<WideLanes>(mask, width, height);
}
// The row pass with 64-byte vectors, for processors that have AVX-512.
// The column pass stays at 32 bytes there: on rows of the mask, which
// are aligned to 16 bytes, every 64-byte load spans two cache lines, and
// the pass is mostly loads on paper.
__attribute__((target(REVERSE_AVX512))) void CloseRowsAvx512(uint8_t *const *mask,
                                                             int32_t width, int32_t height) {
    CloseRowsWith<WidestLanes>(mask, width, height);
}
#endif

// The row pass and then the column pass, in vectors of 32 bytes when
// vectorBytes is 32 or more (only where the processor has AVX2), of 16
// otherwise. The row pass runs interleaved with the column pass of the
// first strip, by which the later strips find it done.
void CloseRowsThenColumns(uint8_t *const *mask, int32_t width, int32_t height,
                          int32_t vectorBytes) {
    const int32_t rowBytes = RowBytes(width);
    for (int32_t first = 0; first < rowBytes; first += kStripBytes) {
        const int32_t stripBytes = rowBytes - first < kStripBytes ? rowBytes - first : kStripBytes;
        const int32_t rowPassVectorBytes = first == 0 ? vectorBytes : 0;
#ifdef REVERSE_HAVE_AVX2_PATH
        if (vectorBytes >= 32) {
            CloseColumnStripAvx2(mask, width, height, first, stripBytes, rowPassVectorBytes);
            continue;
        }
#endif
        CloseColumnStrip(mask, width, height, first, stripBytes, rowPassVectorBytes);
    }
}

// The row pass, eight rows at a time in 64-byte vectors, four in 32-byte
// ones, two otherwise.
void CloseRows(uint8_t *const *mask, int32_t width, int32_t height, int32_t vectorBytes) {
#ifdef REVERSE_HAVE_AVX2_PATH
    if (vectorBytes == 64) {
        CloseRowsAvx512(mask, width, height);
        return;
    }
    if (vectorBytes == 32) {
        CloseRowsAvx2(mask, width, height);
        return;
    }
#endif
    (void)vectorBytes;
#if defined(__wasm_simd128__)
    CloseRowsWith<PairedLanes>(mask, width, height);
#else
    CloseRowsWith<WordLanes>(mask, width, height);
#endif
}

}  // namespace

/*
 * CloseShortRuns, CloseShortRunsUsing
 *
 *   Input:  mask, width, height: the working mask (set bit = paper);
 *           widestVector: the widest vectors, in bytes, that may be used:
 *           16 keeps to SSE2, 32 allows AVX2, 64 AVX-512 too
 *   Result: none; the mask is changed in place
 *   Notes:  one row pass, then one column pass that reads the mask as the
 *           row pass left it. Neither pass is repeated, so a clear run
 *           along a row may still be shorter than 10 afterwards. A width
 *           or height of 0 or less leaves the mask as it is. Only the
 *           pixel bytes of each row are read and written, and the spare
 *           bits of the last byte keep their values. Uses no memory but
 *           about six kilobytes of stack. Where the processor has AVX2
 *           the row pass works four rows at a time and the column pass
 *           32 bytes of a row, where it has AVX-512 the row pass works
 *           eight; elsewhere two rows and 16 bytes. The instructions are
 *           checked for at run time. The row pass runs a band of 128 rows
 *           at a time, just ahead of the column pass, which finds those
 *           rows still in the cache.
 */
void CloseShortRunsUsing(uint8_t *const *mask, int32_t width, int32_t height,
                         int32_t widestVector) {
    if (width <= 0 || height <= 0) return;
    int32_t vectorBytes = 16;
#ifdef REVERSE_HAVE_AVX2_PATH
    if (widestVector >= 32 && __builtin_cpu_supports("avx2")) {
        vectorBytes = 32;
        if (widestVector >= 64 && __builtin_cpu_supports("avx512f") &&
            __builtin_cpu_supports("avx512bw"))
            vectorBytes = 64;
    }
#endif
    (void)widestVector;
    CloseRowsThenColumns(mask, width, height, vectorBytes);
}

void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height) {
    CloseShortRunsUsing(mask, width, height, 64);
}

}  // namespace reverse
