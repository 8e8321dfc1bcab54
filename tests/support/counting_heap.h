// SPDX-License-Identifier: BSD-2-Clause
// counting_heap.h - the tests' stand-in for the library's heap.
//
// Test programs that link the library's stages link this definition of
// ObtainBlock and ReleaseBlock instead of the library's own. It counts the
// requests of the calling thread, can make the k-th one fail, and tracks
// the blocks still held, so a test can prove that every path releases
// what it obtained.
#ifndef REVERSE_TESTS_SUPPORT_COUNTING_HEAP_H
#define REVERSE_TESTS_SUPPORT_COUNTING_HEAP_H

#include <cstddef>
#include <cstdint>

namespace reverse_test {

// The size of a request of bytes (formed without overflow) as the heap
// sees it: bytes where a size_t holds it, else -1, refused for size. On a
// platform with 32-bit sizes (WebAssembly) that refuses every request of
// 4 GiB or more.
constexpr int64_t SizeOrRefused(int64_t bytes) {
    return bytes >= 0 && static_cast<uint64_t>(bytes) > SIZE_MAX ? -1 : bytes;
}

// The bytes of a table of count row pointers.
constexpr int64_t RowTableBytes(int64_t count) {
    return static_cast<int64_t>(sizeof(uint8_t *)) * count;
}

// Starts counting afresh on this thread: request number failAt (counting
// from 1) fails; 0 means no request fails.
void ResetHeap(int64_t failAt = 0);

// Requests made on this thread since ResetHeap (failed ones included).
int64_t HeapRequests();
// Blocks obtained and not yet released on this thread.
int64_t HeapBlocksHeld();
// Byte size of the most recent request, -1 when it was refused for size.
int64_t LastRequestBytes();

}  // namespace reverse_test

#endif
