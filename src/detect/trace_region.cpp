// trace_region.cpp - breadth-first gathering of one outline.
//
// Every clear mask pixel 4-connected to the seed is gathered in
// breadth-first order. A pixel is set in the mask the moment it is found,
// so the mask records what has been taken: no pixel is queued twice, no
// pixel belongs to two traces of one call, and the queue is a plain array
// that never wraps.
#include <cstdint>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "detect/detect.h"

namespace reverse {

namespace {

// Sets pixel bit `bit` of *byte and queues point at points[tail] when it
// was clear; returns the new tail.
inline int32_t Take(uint8_t *byte, uint32_t bit, PixelPoint point, PixelPoint *points,
                    int32_t tail) {
    const uint32_t old = *byte;
    if ((old & bit) != 0) return tail;
    *byte = static_cast<uint8_t>(old | bit);
    points[tail] = point;
    return tail + 1;
}

// Examines the four neighbours of a point p that has all four inside the
// mask, in the order above, right, below, left, with room for four more
// entries at points[tail]. Returns the new tail.
inline int32_t VisitInterior(uint8_t *const *mask, PixelPoint p, PixelPoint *points,
                             int32_t tail) {
    const int32_t x = p.x;
    const int32_t y = p.y;
    const uint32_t bit = PixelBit(x);
    uint8_t *const row = mask[y];
    tail = Take(mask[y - 1] + (x >> 3), bit, PixelPoint{x, y - 1}, points, tail);
    tail = Take(row + ((x + 1) >> 3), PixelBit(x + 1), PixelPoint{x + 1, y}, points, tail);
    tail = Take(mask[y + 1] + (x >> 3), bit, PixelPoint{x, y + 1}, points, tail);
    tail = Take(row + ((x - 1) >> 3), PixelBit(x - 1), PixelPoint{x - 1, y}, points, tail);
    return tail;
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
    int32_t head = 0;
    int32_t tail = 1;

    // Sets a clear neighbour and queues it while there is room.
    const auto visit = [&](int32_t x, int32_t y) {
        if (PixelIsSet(mask, x, y)) return;
        SetPixelBit(mask, x, y);
        if (tail < queueSize) points[tail++] = PixelPoint{x, y};
    };

    // A point whose four neighbours all lie in the mask, with room left
    // in the queue for all four, is worked without the bounds and room
    // tests. The tests of the pixels stay branches: the next point to
    // examine is usually one found a moment before, and predicting the
    // tests lets its work start before they are resolved.
    const int32_t lastFastColumn = width - 2;
    const int32_t lastFastRow = height - 2;
    const int32_t lastFastTail = queueSize - 4;
    do {
        const PixelPoint p = points[head];
        if (p.x >= 1 && p.x <= lastFastColumn && p.y >= 1 && p.y <= lastFastRow &&
            tail <= lastFastTail) {
            tail = VisitInterior(mask, p, points, tail);
        } else {
            if (p.y - 1 >= 0) visit(p.x, p.y - 1);
            if (p.x + 1 < width) visit(p.x + 1, p.y);
            if (p.y + 1 < height) visit(p.x, p.y + 1);
            if (p.x - 1 >= 0) visit(p.x - 1, p.y);
        }
        ++head;
    } while (head != tail);
    const int32_t recorded = head;

    ReleaseBlock(queue);
    points[recorded] = points[0];
    *count = recorded + 1;
    return 0;
}

}  // namespace reverse
