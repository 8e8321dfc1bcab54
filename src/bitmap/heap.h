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

// The byte size of count elements of elementSize bytes, or -1 when count
// or elementSize is negative or the product does not fit in a size_t.
int64_t RequestBytes(int64_t count, int64_t elementSize);

// A block of count * elementSize bytes, or null when the request fails.
void *ObtainBlock(int64_t count, int64_t elementSize);

// Releases a block from ObtainBlock; null is ignored.
void ReleaseBlock(void *block);

}  // namespace reverse

#endif
