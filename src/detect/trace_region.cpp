// SPDX-License-Identifier: BSD-2-Clause
// trace_region.cpp - breadth-first gathering of one outline.
//
// Every clear mask pixel 4-connected to the seed is gathered in
// breadth-first order. A pixel is set in the mask the moment it is found,
// so the mask records what has been taken: no pixel is queued twice, no
// pixel belongs to two traces of one call, and the queue is a plain array
// that never wraps.
#include <bit>
#include <cstdint>
#include <cstring>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "detect/detect.h"

namespace reverse {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define REVERSE_INLINE inline __attribute__((always_inline))
#define REVERSE_NOT_INLINE __attribute__((noinline))
#else
#define REVERSE_INLINE inline
#define REVERSE_NOT_INLINE
#endif

// The interior loop holds a point as one 64-bit word with the bytes of its
// PixelPoint, so that a neighbour is one addition away and is queued with
// one store. kColumn and kRow are the steps of x and y in that word; no
// step carries into the other half, since x and y stay inside the mask.
constexpr bool kXInLowHalf = std::endian::native == std::endian::little;
constexpr uint64_t kColumn = kXInLowHalf ? 1 : uint64_t{1} << 32;
constexpr uint64_t kRow = kXInLowHalf ? uint64_t{1} << 32 : 1;
constexpr int kXShift = kXInLowHalf ? 0 : 32;
constexpr int kYShift = 32 - kXShift;

inline void StorePoint(PixelPoint *at, uint64_t point) {
    std::memcpy(at, &point, sizeof point);
}

// Sets pixel bit `bit` of *byte and queues point at *out when it was
// clear; returns the new end of the queue. A visit finds one new point in
// its four neighbours on average, so the pixel being set already is marked
// as the likely outcome: the compiler then lays out the visit's tests as
// one straight path and moves the queuing out of it, which leaves a visit
// with two or three taken jumps instead of about five.
inline PixelPoint *Take(uint8_t *byte, uint32_t bit, uint64_t point, PixelPoint *out) {
    const uint32_t old = *byte;
    if ((old & bit) != 0) [[likely]] return out;
    *byte = static_cast<uint8_t>(old | bit);
    StorePoint(out, point);
    return out + 1;
}

// The same for a pixel of the byte *byte whose value the caller holds in
// *value, so that the two neighbours in a point's own byte share one load
// (what is taken in other rows between them cannot change that byte).
inline PixelPoint *TakeInByte(uint8_t *byte, uint32_t *value, uint32_t bit, uint64_t point,
                              PixelPoint *out) {
    if ((*value & bit) != 0) [[likely]] return out;
    *value |= bit;
    *byte = static_cast<uint8_t>(*value);
    StorePoint(out, point);
    return out + 1;
}

// Examines point, in the first column (x == 0) and in a row with
// rows above and below, with room for three more entries at out: the
// neighbours above, right and below, queuing the clear ones; returns the
// new end of the queue. The mask is at least 3 wide, so the right
// neighbour lies inside it. An outline along the page's left edge (a
// scanner's border flush with it) is traced here for its whole length,
// without a call per row.
REVERSE_INLINE PixelPoint *VisitFirstColumn(uint8_t *const *mask, uint64_t point,
                                            PixelPoint *out) {
    uint8_t *const *rows = mask + static_cast<size_t>(point >> kYShift);
    out = Take(rows[-1], 0x80u, point - kRow, out);
    out = Take(rows[0], 0x40u, point + kColumn, out);
    return Take(rows[1], 0x80u, point + kRow, out);
}

// The same for a point in the last column (x == width - 1): the
// neighbours above, below and left. Out of line: inlined as well, it
// made the loop's code larger and the page with blocks some 3 % slower,
// and the last column takes a point seldom (a page's right margin is
// paper).
REVERSE_NOT_INLINE PixelPoint *VisitLastColumn(uint8_t *const *mask, uint64_t point,
                                               PixelPoint *out) {
    const auto x = static_cast<uint32_t>(point >> kXShift);
    uint8_t *const *rows = mask + static_cast<size_t>(point >> kYShift);
    const size_t byte = x >> 3;
    uint8_t *const own = rows[0] + byte;
    const uint32_t place = x & 7u;
    const uint32_t bit = 0x80u >> place;
    out = Take(rows[-1] + byte, bit, point - kRow, out);
    out = Take(rows[1] + byte, bit, point + kRow, out);
    return place == 0 ? Take(own - 1, 0x01u, point - kColumn, out)
                      : Take(own, bit << 1, point - kColumn, out);
}

// Examines the point at *in when it lies in a row with rows above and
// below (1 <= y <= innerRows), with room for four more entries at *out:
// the neighbours above, right, below and left, queuing the clear ones, and
// steps *in; a point in the first or last column (x == 0 or x >
// innerColumns) goes to VisitFirstColumn or VisitLastColumn. Returns
// false, and changes nothing, for a point in the mask's first or last row.
// The caller keeps innerRows at 0 for a mask narrower than 3, where one
// column can be both the first and the last.
REVERSE_INLINE bool VisitInterior(uint8_t *const *mask, uint32_t innerColumns,
                                  uint32_t innerRows, const PixelPoint **in, PixelPoint **out) {
    uint64_t point;
    std::memcpy(&point, *in, sizeof point);
    const auto x = static_cast<uint32_t>(point >> kXShift);
    const auto y = static_cast<uint32_t>(point >> kYShift);
    if (y - 1 >= innerRows) [[unlikely]] return false;
    // The two columns are told by two tests, not by one unsigned test of
    // x - 1, which saves the subtraction; the first column, which an
    // outline along the page's left edge takes at every row, is visited in
    // the loop.
    if (x == 0) [[unlikely]] {
        *out = VisitFirstColumn(mask, point, *out);
        ++*in;
        return true;
    }
    if (x > innerColumns) [[unlikely]] {
        *out = VisitLastColumn(mask, point, *out);
        ++*in;
        return true;
    }
    // The row is an index of 64 bits, so that the three rows' addresses
    // are loaded with the displacements -8, 0 and 8 and no address of the
    // row table is formed first.
    const size_t row = y;
    const size_t byte = x >> 3;
    uint8_t *const above = mask[row - 1] + byte;
    uint8_t *const own = mask[row] + byte;
    uint8_t *const below = mask[row + 1] + byte;
    // The bit of x in its byte: a rotation takes its count modulo its
    // width, and every byte of 0x80808080 rotated by x holds the bit of x
    // modulo 8, so x itself serves as the count (with the 32-bit rotation
    // the compiler keeps the constant in a register and makes one copy of
    // the bit fewer than with an 8-bit one). Places 0 and 7 are the bits
    // 0x80 and 0x01, whose row neighbour lies in the byte before or after.
    // The count goes as a byte, which keeps its value modulo 32: std::rotr
    // takes an int in one standard library and an unsigned int in another,
    // and a byte converts to either without a change of sign.
    const uint32_t bit = static_cast<uint8_t>(std::rotr(0x80808080u, static_cast<uint8_t>(x)));
    PixelPoint *end = *out;
    if ((bit & 0x81u) == 0) [[likely]] {
        // Places 1 to 6: both row neighbours lie in the point's own byte.
        // Marked likely (three points in four) together with the set pixels
        // in Take, so that the common visit runs straight through.
        end = Take(above, bit, point - kRow, end);
        uint32_t value = *own;
        end = TakeInByte(own, &value, bit >> 1, point + kColumn, end);
        end = Take(below, bit, point + kRow, end);
        end = TakeInByte(own, &value, bit << 1, point - kColumn, end);
    } else if (bit == 0x80u) {
        // The left neighbour is the last pixel of the byte before.
        end = Take(above, 0x80u, point - kRow, end);
        uint32_t value = *own;
        end = TakeInByte(own, &value, 0x40u, point + kColumn, end);
        end = Take(below, 0x80u, point + kRow, end);
        end = Take(own - 1, 0x01u, point - kColumn, end);
    } else {
        // The right neighbour is the first pixel of the byte after.
        end = Take(above, 0x01u, point - kRow, end);
        end = Take(own + 1, 0x80u, point + kColumn, end);
        end = Take(below, 0x01u, point + kRow, end);
        end = Take(own, 0x02u, point - kColumn, end);
    }
    *out = end;
    ++*in;
    return true;
}

// Examines the point at in, on the mask's border, with room for four more
// entries at out: each neighbour that lies inside the mask, in the order
// above, right, below, left, queuing the clear ones; returns the new end
// of the queue. An outline that runs along the page's edge (a block or a
// scanner's border flush with it) is traced here for its whole length.
REVERSE_NOT_INLINE PixelPoint *VisitBorder(uint8_t *const *mask, int32_t width, int32_t height,
                                           const PixelPoint *in, PixelPoint *out) {
    uint64_t point;
    std::memcpy(&point, in, sizeof point);
    const auto x = static_cast<int32_t>(point >> kXShift);
    const auto y = static_cast<int32_t>(point >> kYShift);
    const auto byte = static_cast<size_t>(x >> 3);
    const uint32_t bit = 0x80u >> (x & 7);
    if (y >= 1) out = Take(mask[y - 1] + byte, bit, point - kRow, out);
    if (x + 1 < width)
        out = Take(mask[y] + static_cast<size_t>((x + 1) >> 3), 0x80u >> ((x + 1) & 7),
                   point + kColumn, out);
    if (y + 1 < height) out = Take(mask[y + 1] + byte, bit, point + kRow, out);
    if (x >= 1)
        out = Take(mask[y] + static_cast<size_t>((x - 1) >> 3), 0x80u >> ((x - 1) & 7),
                   point - kColumn, out);
    return out;
}

// Examines the four neighbours of p, each only when it lies inside the
// mask, and queues the clear ones at out while out < queueEnd; a clear
// neighbour found when the queue is full is set all the same. Returns the
// new end of the queue. This serves the points examined when the queue
// may be short of room.
REVERSE_NOT_INLINE PixelPoint *VisitChecked(uint8_t *const *mask, int32_t width, int32_t height,
                                            PixelPoint p, PixelPoint *out,
                                            const PixelPoint *queueEnd) {
    const auto visit = [&](int32_t x, int32_t y) {
        if (PixelIsSet(mask, x, y)) return;
        SetPixelBit(mask, x, y);
        if (out < queueEnd) *out++ = PixelPoint{x, y};
    };
    if (p.y - 1 >= 0) visit(p.x, p.y - 1);
    if (p.x + 1 < width) visit(p.x + 1, p.y);
    if (p.y + 1 < height) visit(p.x, p.y + 1);
    if (p.x - 1 >= 0) visit(p.x - 1, p.y);
    return out;
}

// The queue between the next point to examine (in) and the first free
// entry (out).
struct QueueSpan {
    const PixelPoint *in;
    PixelPoint *out;
};

// Works the queue from in on while it holds points and has room for four
// more entries at out (out <= lastRoom); returns where it stopped. Points
// away from the border are worked by VisitInterior, without the bounds
// and room tests of each neighbour, those in the first or last column by
// VisitFirstColumn and VisitLastColumn, without bounds tests, and those in
// the first or last row by VisitBorder, without the room tests; the tests
// of the pixels stay branches: the next point to examine is usually one
// found a moment before, and predicting the tests lets its work start
// before they are resolved. A width or height below 3 leaves no interior
// (the unsigned row bounds then exclude every point; innerRows is 0 for a
// width below 3, so that the column visits only see masks with distinct
// first and last columns).
//
// The body is written out twice. An outline is traced by two fronts whose
// points take turns in the queue, so each copy mostly works one front, and
// its branches and loads behave alike from one of its visits to the next;
// measured, this is much faster than one copy. The loop is a function of
// its own so that its values stay in registers.
REVERSE_NOT_INLINE QueueSpan VisitWithRoom(uint8_t *const *mask, int32_t width, int32_t height,
                                           const PixelPoint *lastRoom, const PixelPoint *in,
                                           PixelPoint *out) {
    const auto innerColumns = static_cast<uint32_t>(width - 2);
    const uint32_t innerRows = width >= 3 ? static_cast<uint32_t>(height - 2) : 0;
    while (in != out && out <= lastRoom) {
        if (!VisitInterior(mask, innerColumns, innerRows, &in, &out))
            out = VisitBorder(mask, width, height, in++, out);
        if (in == out || out > lastRoom) break;
        if (!VisitInterior(mask, innerColumns, innerRows, &in, &out))
            out = VisitBorder(mask, width, height, in++, out);
    }
    return QueueSpan{in, out};
}

}  // namespace

/*
 * TraceRegion
 *
 *   Input:  mask, width, height: the working mask; read and written
 *           seed: the start pixel, inside the mask
 *           points, capacity: the list that receives the trace (C entries)
 *   Output: *count: entries written, n + 1 for n recorded pixels, or 0 when
 *           the seed's pixel is already set (nothing traced)
 *   Result: 0, or 4 when the visit queue cannot be obtained, in which case
 *           the mask, the list and *count are untouched
 *   Notes:  at most C - 1 pixels are recorded, then the closing copy of the
 *           first. Neighbours are examined above, right, below, left; a
 *           clear neighbour found while the queue is full is still set in
 *           the mask but recorded nowhere, so the rest of its region stays
 *           clear for a later seed. A capacity below 2 or a seed outside
 *           the mask traces nothing.
 */
int32_t TraceRegion(uint8_t *const *mask, int32_t width, int32_t height,
                    PixelPoint seed, PixelPoint *points, int32_t capacity,
                    int32_t *count) {
    if (seed.x < 0 || seed.x >= width || seed.y < 0 || seed.y >= height ||
        capacity < 2 || PixelIsSet(mask, seed.x, seed.y)) {
        *count = 0;
        return 0;
    }
    // Breadth-first order records the points in the order they are
    // queued, so the list itself serves as the queue: entry i is queued
    // and recorded as the same point, and nothing is copied. The queue
    // block is still obtained and released, so that the call asks for the
    // same memory and fails the same way; it is never touched.
    const int32_t queueSize = capacity - 1;
    void *queue = ObtainBlock(queueSize, sizeof(PixelPoint));
    if (queue == nullptr) return 4;

    SetPixelBit(mask, seed.x, seed.y);
    points[0] = seed;
    // Once the queue is short of room for four more entries it stays so,
    // and the points left are examined with the room test of each.
    const PixelPoint *const queueEnd = points + queueSize;
    const PixelPoint *const lastRoom = points + (queueSize >= 5 ? queueSize - 4 : 0);
    QueueSpan span = VisitWithRoom(mask, width, height, lastRoom, points, points + 1);
    while (span.in != span.out) {
        span.out = VisitChecked(mask, width, height, *span.in, span.out, queueEnd);
        ++span.in;
    }
    const auto recorded = static_cast<int32_t>(span.in - points);

    ReleaseBlock(queue);
    points[recorded] = points[0];
    *count = recorded + 1;
    return 0;
}

}  // namespace reverse
