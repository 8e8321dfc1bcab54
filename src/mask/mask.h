// SPDX-License-Identifier: BSD-2-Clause
// mask.h - preparation of the working mask (set bit = paper, clear = ink).
#ifndef REVERSE_MASK_MASK_H
#define REVERSE_MASK_MASK_H

#include <cstdint>

namespace reverse {

// Sets every clear run of 1 to 9 pixels, first along every row, then along
// every column of the mask as the row pass left it. Cannot fail.
void CloseShortRuns(uint8_t *const *mask, int32_t width, int32_t height);

// CloseShortRuns with vectors no wider than widestVector bytes: 16 keeps
// to SSE2, 32 allows AVX2 and 64 AVX-512 too, each only where the
// processor has it, so that the tests reach every path on a processor
// that has them all. The result is the same either way.
void CloseShortRunsUsing(uint8_t *const *mask, int32_t width, int32_t height,
                         int32_t widestVector);

// Sets every clear pixel that lies strictly inside the image and whose
// eight neighbours are all clear, reading only the mask as it was before
// the call. Returns 0, or 4 (mask unchanged) when its scratch bitmap
// cannot be obtained.
int32_t ExtractEdges(uint8_t *const *mask, int32_t width, int32_t height);

// ExtractEdges with its 32-byte AVX2 blocks used only when mayUseAvx2 is
// set and the processor has AVX2, so that the tests reach the 16-byte
// blocks too on such a processor. The outcome is the same either way.
int32_t ExtractEdgesUsing(uint8_t *const *mask, int32_t width, int32_t height, bool mayUseAvx2);

}  // namespace reverse

#endif
