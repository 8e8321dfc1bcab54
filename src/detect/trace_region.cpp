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

// Runs take(end), one neighbour's Take or TakeInByte, in a visit that has
// queued a point already, and passes the new end of the queue to note when
// take queues another. A visit that queues two points or more is the only
// way for the queue to grow, so this is where the loop learns that it may
// hold more than two fronts, without a test on the path of a visit that
// queues one point or none.
template <typename Note, typename TakeOne>
REVERSE_INLINE PixelPoint *TakeNoting(Note note, PixelPoint *end, TakeOne take) {
    PixelPoint *const next = take(end);
    if (next != end) [[unlikely]] note(next);
    return next;
}

// Runs the takes of a visit in order (each maps the end of the queue to its
// new end) and returns the new end. The takes after the first one that
// queues a point are run by TakeNoting: the rest of the visit is written
// out once for each take that can queue the first point, so a visit that
// queues one point runs the same tests as the plain takes, with the note
// only on the paths of a second point.
template <typename Note, typename First, typename... Rest>
REVERSE_INLINE PixelPoint *TakeAll(Note note, PixelPoint *end, First first, Rest... rest) {
    PixelPoint *next = first(end);
    if constexpr (sizeof...(Rest) == 0) {
        return next;
    } else {
        if (next == end) return TakeAll(note, end, rest...);
        ((next = TakeNoting(note, next, rest)), ...);
        return next;
    }
}

// Examines point, in the first column (x == 0) and in a row with
// rows above and below, with room for three more entries at out: the
// neighbours above, right and below, queuing the clear ones, with note as
// in TakeAll; returns the new end of the queue. The mask is at least 3
// wide, so the right neighbour lies inside it. An outline along the
// page's left edge (a scanner's border flush with it) is traced here for
// its whole length, without a call per row.
template <typename Note>
REVERSE_INLINE PixelPoint *VisitFirstColumn(uint8_t *const *mask, uint64_t point,
                                            PixelPoint *out, Note note) {
    uint8_t *const *rows = mask + static_cast<size_t>(point >> kYShift);
    return TakeAll(
        note, out, [&](PixelPoint *e) { return Take(rows[-1], 0x80u, point - kRow, e); },
        [&](PixelPoint *e) { return Take(rows[0], 0x40u, point + kColumn, e); },
        [&](PixelPoint *e) { return Take(rows[1], 0x80u, point + kRow, e); });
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
// steps *in; when the visit leaves more than two points queued it sets
// *room to the stepped *in, which lies below the queue's end, so that the
// caller's room test ends its loop; a point in the first or last column
// (x == 0 or x > innerColumns) goes to VisitFirstColumn or
// VisitLastColumn. Returns false, and changes nothing, for a point in the
// mask's first or last row.
// The caller keeps innerRows at 0 for a mask narrower than 3, where one
// column can be both the first and the last.
REVERSE_INLINE bool VisitInterior(uint8_t *const *mask, uint32_t innerColumns,
                                  uint32_t innerRows, const PixelPoint **in, PixelPoint **out,
                                  const PixelPoint **room) {
    uint64_t point;
    std::memcpy(&point, *in, sizeof point);
    const auto x = static_cast<uint32_t>(point >> kXShift);
    const auto y = static_cast<uint32_t>(point >> kYShift);
    if (y - 1 >= innerRows) [[unlikely]] return false;
    // A second point queued: the queue then holds next - (*in + 1) points.
    // The address is formed from *in + 1, which the loop holds anyway.
    const auto note = [in, room](const PixelPoint *next) {
        const PixelPoint *const after = *in + 1;
        *room = next - after > 2 ? after : *room;
    };
    // The two columns are told by two tests, not by one unsigned test of
    // x - 1, which saves the subtraction; the first column, which an
    // outline along the page's left edge takes at every row, is visited in
    // the loop.
    if (x == 0) [[unlikely]] {
        *out = VisitFirstColumn(mask, point, *out, note);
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
        // in Take, so that the common visit runs straight through. The
        // byte is loaded by the right neighbour's take, which every path
        // runs, after the one above and before the left one.
        uint32_t value = 0;
        end = TakeAll(
            note, end, [&](PixelPoint *e) { return Take(above, bit, point - kRow, e); },
            [&](PixelPoint *e) {
                value = *own;
                return TakeInByte(own, &value, bit >> 1, point + kColumn, e);
            },
            [&](PixelPoint *e) { return Take(below, bit, point + kRow, e); },
            [&](PixelPoint *e) { return TakeInByte(own, &value, bit << 1, point - kColumn, e); });
    } else if (bit == 0x80u) {
        // The left neighbour is the last pixel of the byte before.
        uint32_t value = 0;
        end = TakeAll(
            note, end, [&](PixelPoint *e) { return Take(above, 0x80u, point - kRow, e); },
            [&](PixelPoint *e) {
                value = *own;
                return TakeInByte(own, &value, 0x40u, point + kColumn, e);
            },
            [&](PixelPoint *e) { return Take(below, 0x80u, point + kRow, e); },
            [&](PixelPoint *e) { return Take(own - 1, 0x01u, point - kColumn, e); });
    } else {
        // The right neighbour is the first pixel of the byte after.
        end = TakeAll(
            note, end, [&](PixelPoint *e) { return Take(above, 0x01u, point - kRow, e); },
            [&](PixelPoint *e) { return Take(own + 1, 0x80u, point + kColumn, e); },
            [&](PixelPoint *e) { return Take(below, 0x01u, point + kRow, e); },
            [&](PixelPoint *e) { return Take(own, 0x02u, point - kColumn, e); });
    }
    *out = end;
    ++*in;
    return true;
}

// VisitInterior without branches on the pixels, for a queue that holds
// more than two fronts: all four neighbours are set in the mask (setting a
// pixel already set changes nothing) and each is stored at the queue's
// end, which moves on past it only when it was clear, so nothing is
// written beyond the entry after the last one queued. Where many fronts
// take turns, the tests differ from one front to the next and would be
// mispredicted; without them the next visit's point, queued several
// visits before, need not wait for this visit's outcome. Returns false,
// and changes nothing, for a point in the mask's first or last row or
// column, which VisitBorder takes.
REVERSE_INLINE bool VisitAllNeighbours(uint8_t *const *mask, uint32_t innerColumns,
                                       uint32_t innerRows, const PixelPoint **in,
                                       PixelPoint **out) {
    uint64_t point;
    std::memcpy(&point, *in, sizeof point);
    const auto x = static_cast<uint32_t>(point >> kXShift);
    const auto y = static_cast<uint32_t>(point >> kYShift);
    if (y - 1 >= innerRows || x - 1 >= innerColumns) return false;
    const size_t row = y;
    uint8_t *const up = mask[row - 1] + (x >> 3);
    uint8_t *const down = mask[row + 1] + (x >> 3);
    uint8_t *const own = mask[row];
    uint8_t *const left = own + ((x - 1) >> 3);
    uint8_t *const right = own + ((x + 1) >> 3);
    const uint32_t bit = 0x80u >> (x & 7u);
    const uint32_t leftBit = 0x80u >> ((x - 1) & 7u);
    const uint32_t rightBit = 0x80u >> ((x + 1) & 7u);
    const uint32_t vUp = *up;
    const uint32_t vRight = *right;
    const uint32_t vDown = *down;
    const uint32_t vLeft = *left;
    PixelPoint *end = *out;
    StorePoint(end, point - kRow);
    end += (vUp & bit) == 0;
    StorePoint(end, point + kColumn);
    end += (vRight & rightBit) == 0;
    StorePoint(end, point + kRow);
    end += (vDown & bit) == 0;
    StorePoint(end, point - kColumn);
    end += (vLeft & leftBit) == 0;
    *up = static_cast<uint8_t>(vUp | bit);
    *down = static_cast<uint8_t>(vDown | bit);
    *left = static_cast<uint8_t>(*left | leftBit);
    *right = static_cast<uint8_t>(*right | rightBit);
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

// Works the queue with VisitAllNeighbours while it holds more than two
// points and has room for four more entries; it must hold a point and have
// room on entry. Returns where it stopped.
REVERSE_NOT_INLINE QueueSpan VisitManyFronts(uint8_t *const *mask, int32_t width, int32_t height,
                                             const PixelPoint *lastRoom, const PixelPoint *in,
                                             PixelPoint *out) {
    const auto innerColumns = static_cast<uint32_t>(width - 2);
    const uint32_t innerRows = width >= 3 ? static_cast<uint32_t>(height - 2) : 0;
    do {
        if (!VisitAllNeighbours(mask, innerColumns, innerRows, &in, &out))
            out = VisitBorder(mask, width, height, in++, out);
    } while (out - in > 2 && out <= lastRoom);
    return QueueSpan{in, out};
}

// Works the queue from in on while it holds points and has room for four
// more entries at out (out <= lastRoom), and until a visit away from the
// first and last rows and the last column leaves more than two points
// queued; returns where it stopped. Points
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
// its own so that its values stay in registers. The test for more than
// two fronts is a room test: VisitInterior lowers the loop's room bound
// below the queue's end on the path that queues a second point.
REVERSE_NOT_INLINE QueueSpan VisitWithRoom(uint8_t *const *mask, int32_t width, int32_t height,
                                           const PixelPoint *lastRoom, const PixelPoint *in,
                                           PixelPoint *out) {
    const auto innerColumns = static_cast<uint32_t>(width - 2);
    const uint32_t innerRows = width >= 3 ? static_cast<uint32_t>(height - 2) : 0;
    const PixelPoint *room = lastRoom;
    while (in != out && out <= room) {
        if (!VisitInterior(mask, innerColumns, innerRows, &in, &out, &room))
            out = VisitBorder(mask, width, height, in++, out);
        if (in == out || out > room) break;
        if (!VisitInterior(mask, innerColumns, innerRows, &in, &out, &room))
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
    // An outline that branches into many fronts (a halftone photo's dots,
    // half its visits with 3 to 16 points queued) is traced without
    // branches on the pixels while more than two points are queued, and
    // with them again when two or fewer are left.
    QueueSpan span = VisitWithRoom(mask, width, height, lastRoom, points, points + 1);
    while (span.in != span.out && span.out <= lastRoom) {
        span = VisitManyFronts(mask, width, height, lastRoom, span.in, span.out);
        span = VisitWithRoom(mask, width, height, lastRoom, span.in, span.out);
    }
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
