// SPDX-License-Identifier: BSD-2-Clause
// request_bytes.cpp - the size rule shared by every heap in the build.
#include <cstdint>

#include "bitmap/heap.h"

namespace reverse {

/*
 * RequestBytes
 *
 *   Input:  count, elementSize: the request, as signed 64-bit numbers
 *   Result: count * elementSize, or -1 when either is negative or the
 *           product does not fit in 64 bits or in a size_t
 *   Notes:  counts come from the caller's signed 32-bit record, so a
 *           negative or absurd count is refused here rather than wrapped.
 */
int64_t RequestBytes(int64_t count, int64_t elementSize) {
    if (count < 0 || elementSize < 0) return -1;
    int64_t bytes = 0;
#if defined(__GNUC__) || defined(__clang__)
    // The mask asks for one block per row: a division for each would
    // cost more than the rest of the test.
    if (__builtin_mul_overflow(count, elementSize, &bytes)) return -1;
#else
    if (count != 0 && elementSize > INT64_MAX / count) return -1;
    bytes = count * elementSize;
#endif
    if (static_cast<uint64_t>(bytes) > SIZE_MAX) return -1;
    return bytes;
}

}  // namespace reverse
