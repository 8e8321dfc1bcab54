// SPDX-License-Identifier: BSD-2-Clause
// Byte sizes of memory requests: formed in 64 bits from the element count
// and size; a negative operand or a product that does not fit is refused
// with -1, and zero is an ordinary size.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "bitmap/heap.h"
#include "support/counting_heap.h"

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

struct RequestCase {
    const char *name;
    int64_t count;
    int64_t elementSize;
    int64_t bytes;
};

class RequestBytesTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestBytesTest, MatchesTable) {
    const RequestCase c = GetParam();
    EXPECT_EQ(reverse::RequestBytes(c.count, c.elementSize), reverse_test::SizeOrRefused(c.bytes))
        << c.count << " x " << c.elementSize;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RequestBytesTest,
    ::testing::Values(
        RequestCase{"Ordinary", 3, 8, 24}, RequestCase{"OneByte", 1, 1, 1},
        RequestCase{"ZeroCount", 0, 8, 0}, RequestCase{"ZeroSize", 8, 0, 0},
        RequestCase{"ZeroBoth", 0, 0, 0}, RequestCase{"ZeroCountHugeSize", 0, kInt64Max, 0},
        RequestCase{"NegativeCount", -1, 8, -1}, RequestCase{"NegativeSize", 8, -1, -1},
        // Both negative: the product is positive, but the request is still refused.
        RequestCase{"BothNegative", -1, -8, -1},
        RequestCase{"NegativeCountZeroSize", -5, 0, -1},
        RequestCase{"Int32MinCount", kInt32Min, 8, -1},
        RequestCase{"Int64MinCount", kInt64Min, 1, -1},
        RequestCase{"Int64MinBoth", kInt64Min, -1, -1},
        // Products of 32-bit maxima need 64 bits and fit in them (and in a
        // 64-bit size_t; a 32-bit one refuses them).
        RequestCase{"Int32MaxPointers", kInt32Max, 8, 17179869176},
        RequestCase{"Int32MaxSquared", kInt32Max, kInt32Max, 4611686014132420609},
        RequestCase{"SixteenTimesInt32MaxPoints", 16 * kInt32Max, 8, 274877906816},
        RequestCase{"FourTimesTwoInt32MaxPoints", 4 * (kInt32Max + kInt32Max), 8,
                    137438953408},
        RequestCase{"Int64MaxOnce", kInt64Max, 1, kInt64Max},
        RequestCase{"Int64MaxTwice", kInt64Max, 2, -1},
        RequestCase{"TwoToThe63", int64_t{1} << 32, int64_t{1} << 31, -1},
        RequestCase{"TwoToThe62", int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 62},
        RequestCase{"Int64MaxSquared", kInt64Max, kInt64Max, -1},
        RequestCase{"WrapsToSmallPositive", (int64_t{1} << 62) + 1, 4, -1}),
    [](const ::testing::TestParamInfo<RequestCase> &tpi) {
        return std::string(tpi.param.name);
    });

}  // namespace
