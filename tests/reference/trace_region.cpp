// SPDX-License-Identifier: BSD-2-Clause
// trace_region.cpp - per-pixel reference: breadth-first gathering of one outline.
//
// Every clear mask pixel 4-connected to the seed is gathered in
// breadth-first order. A pixel is set in the mask the moment it is found,
// so the mask records what has been taken: no pixel is queued twice, no
// pixel belongs to two traces of one call, and the queue is a plain array
// that never wraps.
#include <cstdint>

#include "bitmap/heap.h"
#include "reference/reference.h"

namespace reverse::reference {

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
    const int32_t queueSize = capacity - 1;
    auto *queue = static_cast<PixelPoint *>(ObtainBlock(queueSize, sizeof(PixelPoint)));
    if (queue == nullptr) return 4;

    SetPixelBit(mask, seed.x, seed.y);
    queue[0] = seed;
    int32_t head = 0;
    int32_t tail = 1;
    int32_t recorded = 0;

    // Sets a clear neighbour and queues it while there is room.
    auto visit = [&](int32_t x, int32_t y) {
        if (PixelIsSet(mask, x, y)) return;
        SetPixelBit(mask, x, y);
        if (tail < queueSize) queue[tail++] = PixelPoint{x, y};
    };

    do {
        const PixelPoint p = queue[head];
        if (p.y - 1 >= 0) visit(p.x, p.y - 1);
        if (p.x + 1 < width) visit(p.x + 1, p.y);
        if (p.y + 1 < height) visit(p.x, p.y + 1);
        if (p.x - 1 >= 0) visit(p.x - 1, p.y);
        points[recorded] = p;
        ++recorded;
        ++head;
    } while (head != tail);

    ReleaseBlock(queue);
    points[recorded] = points[0];
    *count = recorded + 1;
    return 0;
}

}  // namespace reverse::reference
