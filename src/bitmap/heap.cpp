// SPDX-License-Identifier: BSD-2-Clause
// heap.cpp - working memory from the C run-time heap.
#include "bitmap/heap.h"

#include <cstdlib>

namespace reverse {

/*
 * ObtainBlock
 *
 *   Input:  count, elementSize: the number and size of the elements
 *   Result: a block of count * elementSize bytes, or null on failure
 *   Notes:  a zero-byte request asks malloc for one byte, since malloc(0)
 *           may return null and the request must still succeed.
 */
void *ObtainBlock(int64_t count, int64_t elementSize) {
    const int64_t bytes = RequestBytes(count, elementSize);
    if (bytes < 0) return nullptr;
    return std::malloc(bytes == 0 ? 1 : static_cast<size_t>(bytes));
}

/*
 * ReleaseBlock
 *
 *   Input:  block: null or a block from ObtainBlock
 */
void ReleaseBlock(void *block) {
    std::free(block);
}

}  // namespace reverse
