// SPDX-License-Identifier: BSD-2-Clause
// invert_region.cpp - rewrites an accepted block as dark-on-light content.
//
// The block is worked line by line along its longer axis: by columns when
// it is wider than tall, by rows otherwise (a square goes by rows). Each
// line's span runs from its first to its last traced point; the span is
// flipped, so the dark ground becomes paper and light content ink, and
// the pixel just beyond each end of the span is made paper. Then the ten
// outermost lines at each end of the block and the line just outside are
// made paper, each over the span of its neighbour one line inward: those
// lines hold the ragged edge of the ground, which would otherwise come
// out as stray ink.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "bitmap/row_words.h"
#include "bitmap/word_lanes.h"
#include "correct/correct.h"
#include "detect/detect.h"
#include "detect/point_extent.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reverse {

namespace {

// Lines wiped at each end of the block, inside it; the one just outside
// is wiped as well.
constexpr int32_t kWipedLines = 10;

// True when line l of the table was given a value and holds a point.
bool HasSpan(const int32_t *starts, const int32_t *ends, int32_t first,
             int32_t last, int32_t line) {
    return line >= first && line <= last && starts[line] <= ends[line];
}

// By columns, the spans of a block's columns each lie in one column and
// run down many rows, and next to a ragged rim no two neighbouring spans
// are alike. The columns are therefore worked 64 at a time, one 64-bit
// word of every row that a span of them reaches, from the top down: a
// column's bit is flipped (or cleared) from the row where its span starts
// to the one where it ends, and, when inverting, cleared in the row just
// above and the one just below. Every operation touches only its own
// column's pixels, and those of one column are distinct, so the order in
// which the columns are worked changes nothing.

constexpr int32_t kWordColumns = 64;

// The block's middle: rows top..bottom, which the spans of columns
// first..last all cross. Those pixels are flipped a row at a time, and
// the column work leaves them alone. None when first is greater than
// last.
struct BlockMiddle {
    int32_t top = 0;
    int32_t bottom = -1;
    int32_t first = 0;
    int32_t last = -1;
};

// The columns of a word whose span starts (or ends) in each row of a
// stretch of rows: bit masks in pixel order, one for each row from
// `first` on. A rim's rows wander little from column to column, so the
// stretch is short; when it is longer than the table holds, the rows are
// kept as a sorted list of (row, column) keys instead.
struct RowEvents {
    int32_t first = 0;
    int32_t rows = 0;                 // table entries in use, or 0 for the list
    uint64_t table[kWordColumns];     // table[r]: columns of row first + r
    uint64_t keys[kWordColumns];      // the list: row << 6 | place, sorted
    int32_t count = 0;
    int32_t next = 0;                 // the list's first key not yet taken

    // Row and place of each of count columns.
    //
    // Neighbouring columns mostly start (or end) in the same row, so each
    // step of a plain pass would wait on the one before: on the running
    // minimum and maximum, and on the table entry that the last column
    // was entered in. The columns therefore go by turns into two minima
    // and maxima and into four tables, which are merged at the end.
    void Build(const int32_t *row, const int32_t *place, int32_t n) {
        int32_t low = row[0];
        int32_t high = row[0];
        int32_t otherLow = row[0];
        int32_t otherHigh = row[0];
        int32_t i = 1;
        for (; i + 1 < n; i += 2) {
            low = std::min(low, row[i]);
            high = std::max(high, row[i]);
            otherLow = std::min(otherLow, row[i + 1]);
            otherHigh = std::max(otherHigh, row[i + 1]);
        }
        if (i < n) {
            low = std::min(low, row[i]);
            high = std::max(high, row[i]);
        }
        low = std::min(low, otherLow);
        high = std::max(high, otherHigh);
        first = low;
        count = n;
        next = 0;
        if (high - low < kWordColumns) {
            rows = high - low + 1;
            uint64_t second[kWordColumns];
            uint64_t third[kWordColumns];
            uint64_t fourth[kWordColumns];
            // Cleared two entries at a time (the tables have room for the
            // one past an odd count): a call to clear so few bytes costs
            // more than the stores.
            for (int32_t r = 0; r < rows; r += 2) {
                const WordLanes zero = MakeLanes(0, 0);
                std::memcpy(&table[r], &zero, sizeof zero);
                std::memcpy(&second[r], &zero, sizeof zero);
                std::memcpy(&third[r], &zero, sizeof zero);
                std::memcpy(&fourth[r], &zero, sizeof zero);
            }
            for (i = 0; i + 3 < n; i += 4) {
                table[row[i] - low] |= Bit(place[i]);
                second[row[i + 1] - low] |= Bit(place[i + 1]);
                third[row[i + 2] - low] |= Bit(place[i + 2]);
                fourth[row[i + 3] - low] |= Bit(place[i + 3]);
            }
            for (; i < n; ++i) table[row[i] - low] |= Bit(place[i]);
            for (int32_t r = 0; r < rows; ++r) table[r] |= second[r] | third[r] | fourth[r];
            return;
        }
        rows = 0;
        for (i = 0; i < n; ++i)
            keys[i] = static_cast<uint64_t>(row[i]) << 6 | static_cast<uint64_t>(place[i]);
        // Insertion sort: the keys come nearly in order.
        for (i = 1; i < n; ++i) {
            const uint64_t key = keys[i];
            int32_t j = i;
            for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
            keys[j] = key;
        }
    }
    static uint64_t Bit(int32_t place) { return (uint64_t{1} << 63) >> place; }
#if defined(__SSE2__)
    // The tables of a whole word of columns, column p's row being
    // row[p] + bias: false, with nothing built, when the rows spread over
    // a table's length or beyond 16 bits, which Build then handles. The
    // 64 rows are packed to 16 bits with signed saturation (a row at a
    // limit may have been cut, and is left to Build), reduced to their
    // least and greatest, and, less the least, packed to one byte each,
    // the column at place p in byte 63 - p: the byte masks of a comparison
    // with a table row then read as Bit(place). Every entry is four such
    // comparisons, where Build spends a few instructions on every column.
    bool BuildWord(const int32_t *row, int32_t bias) {
        __m128i packed[8];
        for (int32_t k = 0; k < 8; ++k) {
            const auto *at = reinterpret_cast<const __m128i *>(row + 8 * k);
            packed[k] = _mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        }
        __m128i least = _mm_min_epi16(_mm_min_epi16(packed[0], packed[1]),
                                      _mm_min_epi16(packed[2], packed[3]));
        least = _mm_min_epi16(least, _mm_min_epi16(_mm_min_epi16(packed[4], packed[5]),
                                                   _mm_min_epi16(packed[6], packed[7])));
        __m128i most = _mm_max_epi16(_mm_max_epi16(packed[0], packed[1]),
                                     _mm_max_epi16(packed[2], packed[3]));
        most = _mm_max_epi16(most, _mm_max_epi16(_mm_max_epi16(packed[4], packed[5]),
                                                 _mm_max_epi16(packed[6], packed[7])));
        least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
        most = _mm_max_epi16(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(1, 0, 3, 2)));
        most = _mm_max_epi16(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(2, 3, 0, 1)));
        most = _mm_max_epi16(most, _mm_shufflelo_epi16(most, _MM_SHUFFLE(2, 3, 0, 1)));
        const int32_t low = static_cast<int16_t>(_mm_extract_epi16(least, 0));
        const int32_t high = static_cast<int16_t>(_mm_extract_epi16(most, 0));
        if (low <= INT16_MIN || high >= INT16_MAX || high - low >= kWordColumns) return false;
        // Places 63 down to 0, a byte each.
        const __m128i base = _mm_set1_epi16(static_cast<int16_t>(low));
        const auto reversed = [&](int32_t k) {
            const __m128i v = _mm_sub_epi16(packed[k], base);
            const __m128i halves = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
            return _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, _MM_SHUFFLE(0, 1, 2, 3)),
                                       _MM_SHUFFLE(0, 1, 2, 3));
        };
        const __m128i q0 = _mm_packus_epi16(reversed(7), reversed(6));
        const __m128i q1 = _mm_packus_epi16(reversed(5), reversed(4));
        const __m128i q2 = _mm_packus_epi16(reversed(3), reversed(2));
        const __m128i q3 = _mm_packus_epi16(reversed(1), reversed(0));
        first = low + bias;
        rows = high - low + 1;
        count = kWordColumns;
        next = 0;
        for (int32_t r = 0; r < rows; ++r) {
            const __m128i value = _mm_set1_epi8(static_cast<char>(r));
            const auto b0 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(q0, value)));
            const auto b1 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(q1, value)));
            const auto b2 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(q2, value)));
            const auto b3 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(q3, value)));
            table[r] = static_cast<uint64_t>(b3 << 16 | b2) << 32 | (b1 << 16 | b0);
        }
        return true;
    }
#endif
    int32_t Last() const {
        return rows > 0 ? first + rows - 1 : static_cast<int32_t>(keys[count - 1] >> 6);
    }
    // The columns of row y; rows must be asked for in increasing order.
    uint64_t At(int32_t y) {
        if (rows > 0) return y >= first && y < first + rows ? table[y - first] : 0;
        uint64_t bits = 0;
        for (; next < count && static_cast<int32_t>(keys[next] >> 6) == y; ++next)
            bits |= Bit(static_cast<int32_t>(keys[next] & 63));
        return bits;
    }
    // The first row after y with a column, or INT32_MAX.
    int32_t After(int32_t y) const {
        if (rows > 0) {
            for (int32_t r = y + 1 - first < 0 ? 0 : y + 1 - first; r < rows; ++r)
                if (table[r] != 0) return first + r;
            return INT32_MAX;
        }
        for (int32_t k = next; k < count; ++k)
            if (static_cast<int32_t>(keys[k] >> 6) > y) return static_cast<int32_t>(keys[k] >> 6);
        return INT32_MAX;
    }
};

// The spans of the columns as the span tables hold them, each column
// from starts[column] to ends[column], none where the start is greater.
struct TableSpans {
    const int32_t *starts;
    const int32_t *ends;
    bool operator()(int32_t column, int32_t *top, int32_t *bottom) const {
        if (starts[column] > ends[column]) return false;
        *top = starts[column];
        *bottom = ends[column];
        return true;
    }
};

// Builds the row tables of columns first..last straight from the span
// tables when they are a whole word of columns that all have a span (with
// SSE2 only); false, with nothing built, otherwise.
template <typename SpanOf>
bool BuildWholeWord(const SpanOf &spanOf, int32_t first, int32_t last, RowEvents *starts,
                    RowEvents *ends) {
#if defined(__SSE2__)
    if constexpr (std::is_same_v<SpanOf, TableSpans>) {
        if (first % kWordColumns != 0 || last - first + 1 != kWordColumns) return false;
        const int32_t *top = spanOf.starts + first;
        const int32_t *bottom = spanOf.ends + first;
        __m128i without = _mm_setzero_si128();  // columns with no span
        for (int32_t k = 0; k < kWordColumns; k += 4)
            without = _mm_or_si128(
                without,
                _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(top + k)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + k))));
        if (_mm_movemask_epi8(without) != 0) return false;
        return starts->BuildWord(top, 0) && ends->BuildWord(bottom, 1);
    }
#endif
    (void)spanOf;
    (void)first;
    (void)last;
    (void)starts;
    (void)ends;
    return false;
}

// The spans of columns firstColumn..lastColumn (at most 64, all in one
// word of the rows, pixel order) as given by spanOf(column, &top,
// &bottom), which returns false for a column without one. With invert
// each span is flipped and the pixels next to its ends made paper;
// otherwise each span is made paper. The rows are walked from the first
// span's start to the last one's end; between the rows where a span
// starts or ends every row is worked alike. The pixels of the middle
// (inverting only) are left alone: the caller flips them by rows.
template <typename SpanOf>
void WorkColumnWord(uint8_t *const *page, int32_t width, int32_t height, int32_t firstColumn,
                    int32_t lastColumn, bool invert, const BlockMiddle &middle,
                    const SpanOf &spanOf) {
    const int32_t wordStart = firstColumn / kWordColumns * kWordColumns;
    // The columns of the word that lie in the middle.
    uint64_t middleColumns = 0;
    const int32_t middleFirst = std::max(firstColumn, middle.first) - wordStart;
    const int32_t middleLast = std::min(lastColumn, middle.last) - wordStart;
    if (middle.top <= middle.bottom && middleFirst <= middleLast)
        middleColumns = (~uint64_t{0} >> middleFirst) & (~uint64_t{0} << (63 - middleLast));
    const auto inMiddle = [&](int32_t y) { return y >= middle.top && y <= middle.bottom; };
    RowEvents starts;
    RowEvents ends;
    if (!BuildWholeWord(spanOf, firstColumn, lastColumn, &starts, &ends)) {
        int32_t tops[kWordColumns];
        int32_t afters[kWordColumns];  // the first row after each span
        int32_t places[kWordColumns];
        int32_t spans = 0;
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            int32_t top = 0;
            int32_t bottom = 0;
            if (!spanOf(column, &top, &bottom)) continue;
            tops[spans] = top;
            afters[spans] = bottom + 1;
            places[spans] = column - wordStart;
            ++spans;
        }
        if (spans == 0) return;
        starts.Build(tops, places, spans);
        ends.Build(afters, places, spans);
    }
    const int32_t rowBytes = RowBytes(width);
    const int32_t at = wordStart / 8;
    const int32_t bytes = rowBytes - at < kWordBytes ? rowBytes - at : kWordBytes;
    // A short last word of a row is worked through the row's last eight
    // bytes, its pixels shifted into place: a load or store of fewer bytes
    // goes a byte at a time through a word in memory, and the load of that
    // word waits for those stores. Only a row shorter than a word is
    // worked as it is.
    const bool throughEnd = bytes < kWordBytes && rowBytes >= kWordBytes;
    const int32_t windowAt = throughEnd ? rowBytes - kWordBytes : at;
    const int32_t windowBytes = throughEnd ? kWordBytes : bytes;
    const int32_t shift = throughEnd ? 8 * (kWordBytes - bytes) : 0;
    // Keeps the pixels of keep and flips those of flip, in the word's
    // pixel order.
    const auto work = [&](uint8_t *row, uint64_t keep, uint64_t flip) {
        const uint64_t pixels = LoadPixelWord(row, windowAt, windowBytes);
        StorePixelWord(row, windowAt, windowBytes, (pixels & ~(~keep >> shift)) ^ (flip >> shift));
    };
    const int32_t firstRow = invert && starts.first > 0 ? starts.first - 1 : starts.first;
    const int32_t lastRow = std::min(ends.Last() - (invert ? 0 : 1), height - 1);
    uint64_t inside = 0;  // columns within their span
    uint64_t startingNext = starts.At(firstRow);
    int32_t y = firstRow;
    while (y <= lastRow) {
        const uint64_t ending = ends.At(y);
        const uint64_t starting = startingNext;
        startingNext = starts.At(y + 1);
        inside = (inside & ~ending) | starting;
        // Inverting, the pixels below and above a span are made paper.
        const uint64_t clear = invert ? ending | startingNext : inside;
        const uint64_t flip = invert ? inside : 0;
        const uint64_t flipped = inMiddle(y) ? flip & ~middleColumns : flip;
        if ((clear | flipped) != 0) {
            uint8_t *const row = page[y];
            work(row, ~clear, flipped);
        }
        // The rows before the next start or end, and before the row above
        // a start, are worked alike.
        int32_t alike = std::min(lastRow, ends.After(y) - 1);
        if (startingNext == 0) alike = std::min(alike, starts.After(y + 1) - 2);
        else alike = y;
        ++y;
        if (y > alike) continue;
        if (inside != 0) {
            const uint64_t keep = invert ? ~uint64_t{0} : ~inside;
            const uint64_t besideMiddle = flip & ~middleColumns;
            for (; y <= alike; ++y) {
                uint64_t flipHere = flip;
                if (inMiddle(y)) {
                    if (besideMiddle == 0) {
                        y = std::min(middle.bottom, alike);
                        continue;
                    }
                    flipHere = besideMiddle;
                }
                work(page[y], keep, flipHere);
            }
        }
        y = alike + 1;
        startingNext = starts.At(y);
    }
}

// WorkColumnWord on columns first..last, a word at a time; columns
// outside the page, which never have a span, are passed over.
template <typename SpanOf>
void WorkColumns(uint8_t *const *page, int32_t width, int32_t height, int32_t first,
                 int32_t last, bool invert, const BlockMiddle &middle, const SpanOf &spanOf) {
    last = std::min(last, width - 1);
    for (int32_t column = std::max(first, 0); column <= last;) {
        const int32_t wordLast = std::min(last, (column / 64 + 1) * 64 - 1);
        WorkColumnWord(page, width, height, column, wordLast, invert, middle, spanOf);
        column = wordLast + 1;
    }
}

// Lines from to to (inclusive, inside the page) each cleared over the
// span of the line one step inward (step +1 or -1), when that has one.
void WipeLines(uint8_t *const *page, int32_t width, int32_t height, bool byColumns,
               const int32_t *starts, const int32_t *ends, int32_t first, int32_t last,
               int32_t from, int32_t to, int32_t step) {
    if (byColumns) {
        WorkColumns(page, width, height, from, to, false, BlockMiddle{},
                    [&](int32_t column, int32_t *top, int32_t *bottom) {
                        const int32_t inward = column + step;
                        if (!HasSpan(starts, ends, first, last, inward)) return false;
                        *top = starts[inward];
                        *bottom = ends[inward];
                        return true;
                    });
        return;
    }
    for (int32_t line = from; line <= to; ++line) {
        const int32_t inward = line + step;
        if (HasSpan(starts, ends, first, last, inward))
            ClearPixelRange(page[line], starts[inward], ends[inward]);
    }
}

// Enters the points that lie inside box in the span tables; kByColumns
// picks which coordinate names the line. A point is inside when its
// offsets from the box's first column and row, taken unsigned, are at
// most the box's extents, which holds for no point when the box is empty.
// The tables are updated under a branch: a run of points in one line
// would otherwise wait on each other's stores. Kept out of line: inlined,
// its loop lands wherever the code around it leaves it, and on the page
// with blocks a change elsewhere in this file moved it to a place where
// it ran some 5 % slower.
#if defined(__GNUC__) || defined(__clang__)
#define REVERSE_NOT_INLINE __attribute__((noinline))
#else
#define REVERSE_NOT_INLINE
#endif
template <bool kByColumns>
REVERSE_NOT_INLINE void TakePoints(const PixelPoint *points, int32_t count, const RegionBox &box,
                                   const PointBounds &extent, int32_t *starts, int32_t *ends) {
    if (box.x1 < box.x0 || box.y1 < box.y0 || count <= 0) return;
    // The caller's box is mostly the points' own extent: when the extent
    // lies inside it the points are entered without the tests.
    if (extent.x0 >= box.x0 && extent.x1 <= box.x1 && extent.y0 >= box.y0 &&
        extent.y1 <= box.y1) {
        const auto take = [&](const PixelPoint &p) {
            const int32_t line = kByColumns ? p.x : p.y;
            const int32_t position = kByColumns ? p.y : p.x;
            if (position < starts[line]) starts[line] = position;
            if (position > ends[line]) ends[line] = position;
        };
        // Four points a step, each with branches of its own: the loop's
        // count and test are paid once for four, and as the trace's two
        // fronts take turns in the list, each branch mostly sees the
        // points of one front. Measured 0.94 to 0.96 of one point a step
        // (two a step gave most of that).
        int32_t k = 0;
        for (; k + 3 < count; k += 4) {
            take(points[k]);
            take(points[k + 1]);
            take(points[k + 2]);
            take(points[k + 3]);
        }
        for (; k < count; ++k) take(points[k]);
        return;
    }
    const uint32_t x0 = static_cast<uint32_t>(box.x0);
    const uint32_t y0 = static_cast<uint32_t>(box.y0);
    const uint32_t across = static_cast<uint32_t>(box.x1) - x0;
    const uint32_t down = static_cast<uint32_t>(box.y1) - y0;
    for (int32_t k = 0; k < count; ++k) {
        const PixelPoint p = points[k];
        if (static_cast<uint32_t>(p.x) - x0 > across || static_cast<uint32_t>(p.y) - y0 > down)
            continue;
        const int32_t line = kByColumns ? p.x : p.y;
        const int32_t position = kByColumns ? p.y : p.x;
        if (position < starts[line]) starts[line] = position;
        if (position > ends[line]) ends[line] = position;
    }
}

// The main pass by columns. Where a long stretch of neighbouring columns
// shares one span, as along a clean rim, each row of the span is worked
// across the stretch with one range of whole bytes; the other columns go
// a word at a time, but for the rows of their middle, each of which is
// flipped across them as whole bytes as well: the word work is left only
// the rims above and below, where the spans start and end.
constexpr int32_t kLongStretch = 64;

// The middle of columns first..last: found around their central half,
// and widened while the columns on either side share it. None for fewer
// than two words of columns, where it would not pay its way.
BlockMiddle FindBlockMiddle(const int32_t *starts, const int32_t *ends, int32_t first,
                            int32_t last) {
    if (last - first + 1 < 2 * kWordColumns) return BlockMiddle{};
    const int32_t quarter = (last - first + 1) / 4;
    int32_t highestStart = INT32_MIN;
    int32_t lowestEnd = INT32_MAX;
    for (int32_t column = first + quarter; column <= last - quarter; ++column) {
        highestStart = std::max(highestStart, starts[column]);
        lowestEnd = std::min(lowestEnd, ends[column]);
    }
    if (highestStart > lowestEnd) return BlockMiddle{};
    BlockMiddle middle{highestStart, lowestEnd, first + quarter, last - quarter};
    const auto crosses = [&](int32_t column) {
        return starts[column] <= middle.top && ends[column] >= middle.bottom;
    };
    while (middle.first > first && crosses(middle.first - 1)) --middle.first;
    while (middle.last < last && crosses(middle.last + 1)) ++middle.last;
    return middle;
}

// Inverts columns first..last (inside the page) by words, their middle
// by rows. The middle's pixels lie inside their columns' spans, and none
// is the pixel just beyond a span's end, which is made paper: each is
// flipped once, and nothing else is done to it.
template <typename SpanOf>
void InvertColumnRange(uint8_t *const *page, int32_t width, int32_t height,
                       const int32_t *starts, const int32_t *ends, int32_t first, int32_t last,
                       const SpanOf &spanOf) {
    const BlockMiddle middle = FindBlockMiddle(starts, ends, first, last);
    for (int32_t y = middle.top; y <= middle.bottom; ++y)
        FlipPixelRange(page[y], middle.first, middle.last);
    WorkColumns(page, width, height, first, last, true, middle, spanOf);
}

void InvertColumns(uint8_t *const *page, int32_t width, int32_t height, const int32_t *starts,
                   const int32_t *ends, int32_t first, int32_t last) {
    const TableSpans spanOf{starts, ends};
    // A long stretch is a longest run of columns with one span, at least
    // kLongStretch long, and such a run holds two columns kSampleStep
    // apart from the columns first, first + kSampleStep, ...: only where
    // two of those share a span is the run around them looked for. Beside
    // a ragged rim the runs are short, and a test of every column, whose
    // loop ends after a few columns at no foreseeable place, cost more.
    constexpr int32_t kSampleStep = kLongStretch / 2;
    // Both tests made, with one branch: a long run goes by in a tight loop.
    const auto spans = [&](int32_t column, int32_t top, int32_t bottom) {
        return (starts[column] == top) & (ends[column] == bottom);
    };
    int32_t unworked = first;  // the first column not yet worked
    for (int32_t sample = first; sample + kSampleStep <= last; sample += kSampleStep) {
        const int32_t top = starts[sample];
        const int32_t bottom = ends[sample];
        if (!spans(sample + kSampleStep, top, bottom)) continue;
        int32_t column = sample;
        while (column > first && spans(column - 1, top, bottom)) --column;
        int32_t stretchEnd = sample;
        while (stretchEnd < last && spans(stretchEnd + 1, top, bottom)) ++stretchEnd;
        // The next sample lies past the run, which no other run meets.
        sample += (stretchEnd - sample) / kSampleStep * kSampleStep;
        if (stretchEnd - column + 1 < kLongStretch || top > bottom) continue;
        InvertColumnRange(page, width, height, starts, ends, unworked, column - 1, spanOf);
        if (top > 0) ClearPixelRange(page[top - 1], column, stretchEnd);
        if (bottom < height - 1) ClearPixelRange(page[bottom + 1], column, stretchEnd);
        for (int32_t y = top; y <= bottom; ++y) FlipPixelRange(page[y], column, stretchEnd);
        unworked = stretchEnd + 1;
    }
    InvertColumnRange(page, width, height, starts, ends, unworked, last, spanOf);
}

}  // namespace

/*
 * InvertRegion, InvertRegionWithExtent
 *
 *   Input:  page, width, height: the caller's page (set bit = ink)
 *           points, count: the block's traced points; points outside box
 *           are ignored
 *           box: the block's box, inside the page
 *           extent (InvertRegionWithExtent): the points' smallest and
 *           largest x and y, when count >= 1
 *   Result: 0, or 4 when a span table cannot be obtained, in which case
 *           the page is unchanged
 *   Notes:  the page changes only by clearing and flipping pixels, within
 *           the spans, the pixels next to their ends and the wiped lines.
 *           Every line of the box is expected to hold a point and the box
 *           to be more than 20 lines long; a line without a point, or a
 *           wipe whose inward neighbour lies outside the box, is skipped,
 *           so nothing outside the tables and the page is ever touched.
 */
int32_t InvertRegion(uint8_t *const *page, int32_t width, int32_t height,
                     const PixelPoint *points, int32_t count,
                     const RegionBox &box) {
    PointBounds extent{};
    if (count > 0) extent = PointExtent(points, count);
    return InvertRegionWithExtent(page, width, height, points, count, box, extent);
}

int32_t InvertRegionWithExtent(uint8_t *const *page, int32_t width, int32_t height,
                               const PixelPoint *points, int32_t count, const RegionBox &box,
                               const PointBounds &extent) {
    const bool byColumns = box.x1 - box.x0 > box.y1 - box.y0;
    const int32_t lineCount = byColumns ? width : height;
    const int32_t lineLength = byColumns ? height : width;
    const int32_t first = byColumns ? box.x0 : box.y0;
    const int32_t last = byColumns ? box.x1 : box.y1;

    auto *starts = static_cast<int32_t *>(ObtainBlock(lineCount, sizeof(int32_t)));
    if (starts == nullptr) return 4;
    auto *ends = static_cast<int32_t *>(ObtainBlock(lineCount, sizeof(int32_t)));
    if (ends == nullptr) {
        ReleaseBlock(starts);
        return 4;
    }

    // Two loops, each a plain fill; the starts four lines to a store (the
    // compiler leaves that loop at one line a store), the ends a memset.
    const WordLanes fourStarts = MakeLanes(
        (static_cast<uint64_t>(static_cast<uint32_t>(lineLength - 1)) << 32) |
            static_cast<uint32_t>(lineLength - 1),
        (static_cast<uint64_t>(static_cast<uint32_t>(lineLength - 1)) << 32) |
            static_cast<uint32_t>(lineLength - 1));
    int32_t filled = first;
    for (; filled + 3 <= last; filled += 4)
        std::memcpy(&starts[filled], &fourStarts, sizeof fourStarts);
    for (; filled <= last; ++filled) starts[filled] = lineLength - 1;
    for (int32_t line = first; line <= last; ++line) ends[line] = 0;
    if (byColumns) {
        TakePoints<true>(points, count, box, extent, starts, ends);
    } else {
        TakePoints<false>(points, count, box, extent, starts, ends);
    }

    // Every operation touches only its own line, and within a line the
    // pixels before and after the span and the span itself are distinct,
    // so the lines can be worked in any grouping; only the wipes must come
    // after the whole main pass.
    if (byColumns) {
        InvertColumns(page, width, height, starts, ends, first, last);
    } else {
        for (int32_t line = first; line <= last; ++line) {
            if (!HasSpan(starts, ends, first, last, line)) continue;
            if (starts[line] > 0) ClearPixelBit(page, starts[line] - 1, line);
            if (ends[line] < lineLength - 1) ClearPixelBit(page, ends[line] + 1, line);
            FlipPixelRange(page[line], starts[line], ends[line]);
        }
    }

    // Leading wipe: lines first - 1 to first + 9, each over the span of the
    // next line inward; trailing wipe: lines last - 9 to last + 1, each over
    // the span of the previous line inward.
    WipeLines(page, width, height, byColumns, starts, ends, first, last,
              first > 0 ? first - 1 : 0, first + kWipedLines - 1, 1);
    WipeLines(page, width, height, byColumns, starts, ends, first, last,
              last - kWipedLines + 1, last + 1 < lineCount ? last + 1 : lineCount - 1, -1);

    ReleaseBlock(ends);
    ReleaseBlock(starts);
    return 0;
}

}  // namespace reverse
