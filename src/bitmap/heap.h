// SPDX-License-Identifier: BSD-2-Clause
// heap.h - the one door through which the library obtains working memory.
//
// Every request names an element count and an element size as signed
// 64-bit numbers, so that sizes made from the record's 32-bit counts are
// formed without overflow. A negative count, or a byte size that does not
// fit, fails exactly like an exhausted heap. A request of zero bytes
// succeeds and yields a valid, releasable block.
//
// The library's own definition (heap.cpp) uses the C run-time heap. The
// tests link a definition of their own in its place, which counts the
// requests and can make any chosen one fail.
#ifndef REVERSE_BITMAP_HEAP_H
#define REVERSE_BITMAP_HEAP_H

#include <cstddef>
#include <cstdint>

namespace reverse {

/*
 * RequestBytes
 *
 *   Input:  count, elementSize: the request, as signed 64-bit numbers
 *   Result: count * elementSize, or -1 when either is negative or the
 *           product does not fit in 64 bits or in a size_t
 *   Notes:  counts come from the caller's signed 32-bit record, so a
 *           negative or absurd count is refused here rather than wrapped.
 *           Every heap in the build shares this rule. It is defined here,
 *           inline, since the mask asks for one block per row: a call for
 *           each request measured about 1 % of the whole call.
 */
inline int64_t RequestBytes(int64_t count, int64_t elementSize) {
    if (count < 0 || elementSize < 0) return -1;
    int64_t bytes = 0;
#if defined(__GNUC__) || defined(__clang__)
    // A division for each request would cost more than the rest of the
    // test.
    if (__builtin_mul_overflow(count, elementSize, &bytes)) return -1;
#else
    if (count != 0 && elementSize > INT64_MAX / count) return -1;
    bytes = count * elementSize;
#endif
    if (static_cast<uint64_t>(bytes) > SIZE_MAX) return -1;
    return bytes;
}

// A block of count * elementSize bytes, or null when the request fails.
void *ObtainBlock(int64_t count, int64_t elementSize);

// Releases a block from ObtainBlock; null is ignored.
void ReleaseBlock(void *block);

}  // namespace reverse

#endif
