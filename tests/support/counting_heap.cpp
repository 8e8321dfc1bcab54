// SPDX-License-Identifier: BSD-2-Clause
#include "counting_heap.h"

#include <cstdlib>

#include "bitmap/heap.h"

namespace {

thread_local int64_t gFailAt = 0;
thread_local int64_t gRequests = 0;
thread_local int64_t gHeld = 0;
thread_local int64_t gLastBytes = 0;

}  // namespace

namespace reverse_test {

void ResetHeap(int64_t failAt) {
    gFailAt = failAt;
    gRequests = 0;
    // A block obtained before this reset but released after it would take the count to -1.
    gHeld = 0;
    gLastBytes = 0;
}

int64_t HeapRequests() { return gRequests; }
int64_t HeapBlocksHeld() { return gHeld; }
int64_t LastRequestBytes() { return gLastBytes; }

}  // namespace reverse_test

namespace reverse {

void *ObtainBlock(int64_t count, int64_t elementSize) {
    // Counting comes before both refusals, so with gFailAt at 2 the second request fails and the
    // third is tried normally.
    ++gRequests;
    gLastBytes = RequestBytes(count, elementSize);
    if (gLastBytes < 0) return nullptr;
    if (gFailAt != 0 && gRequests == gFailAt) return nullptr;
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte while gLastBytes stays 0.
    void *block = std::malloc(gLastBytes == 0 ? 1 : static_cast<size_t>(gLastBytes));
    if (block != nullptr) ++gHeld;
    return block;
}

void ReleaseBlock(void *block) {
    // Null was never added to gHeld, so it must not be subtracted.
    if (block == nullptr) return;
    --gHeld;
    std::free(block);
}

}  // namespace reverse
