// SPDX-License-Identifier: BSD-2-Clause
// Row lengths: the bytes that hold a row's pixels, and the length of the
// rows that the library allocates for bitmaps of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bitmap/row_bitmap.h"

namespace {

struct RowLengthCase {
    int32_t width;
    int32_t rowBytes;
    int32_t allocatedRowBytes;
};

class RowLengthTest : public ::testing::TestWithParam<RowLengthCase> {};

TEST_P(RowLengthTest, MatchesTable) {
    const RowLengthCase c = GetParam();
    EXPECT_EQ(reverse::RowBytes(c.width), c.rowBytes);
    EXPECT_EQ(reverse::AllocatedRowBytes(c.width), c.allocatedRowBytes);
}

// A multiple of 8 is the one place where the allocated row is one byte
// longer than the pixel bytes.
INSTANTIATE_TEST_SUITE_P(
    Widths, RowLengthTest,
    ::testing::Values(RowLengthCase{0, 0, 1}, RowLengthCase{1, 1, 1}, RowLengthCase{7, 1, 1},
                      RowLengthCase{8, 1, 2}, RowLengthCase{9, 2, 2}, RowLengthCase{15, 2, 2},
                      RowLengthCase{16, 2, 3}, RowLengthCase{17, 3, 3}, RowLengthCase{24, 3, 4},
                      RowLengthCase{25, 4, 4}, RowLengthCase{1000, 125, 126},
                      RowLengthCase{1001, 126, 126},
                      RowLengthCase{INT32_MAX, 268435456, 268435456},
                      RowLengthCase{INT32_MAX - 7, 268435455, 268435456}),
    [](const ::testing::TestParamInfo<RowLengthCase> &tpi) {
        return "Width" + std::to_string(tpi.param.width);
    });

// For every width from 0 to 200, RowBytes is the smallest number of whole
// bytes that holds width bits.
TEST(RowLength, RowBytesIsSmallestHoldingWidthBits) {
    for (int32_t width = 0; width <= 200; ++width) {
        SCOPED_TRACE(width);
        const int32_t bytes = reverse::RowBytes(width);
        EXPECT_GE(bytes * 8, width);
        EXPECT_LT((bytes - 1) * 8, width) << "one byte fewer would still do";
        EXPECT_EQ(reverse::AllocatedRowBytes(width), width / 8 + 1);
    }
}

}  // namespace
