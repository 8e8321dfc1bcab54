// SPDX-License-Identifier: BSD-2-Clause
// Block inversion when its span tables cannot be obtained: result 4, the
// page bit for bit as before, and nothing left obtained.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "correct/correct.h"
#include "support/counting_heap.h"
#include "support/stage_helpers.h"
#include "support/stage_invert.h"
#include "support/test_bitmap.h"

namespace {

using reverse::RegionBox;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

struct FailureCase {
    const char *name;
    int32_t width, height;
    RegionBox box;
    // Expected length of each span table, in entries. It follows the page, not the box: ByColumns
    // has a box 299 wide and 99 tall on a page 412 wide, so 412.
    int32_t tableEntries;  // width by columns, height by rows
};

class InvertFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InvertFailureTest, EitherTableFails) {
    const FailureCase &c = GetParam();
    TestBitmap page = reverse_test::BlockPage(c.width, c.height, c.box, 41);
    const TestBitmap before = page;
    const auto points = reverse_test::RingPoints(c.box.x0, c.box.y0, c.box.x1, c.box.y1);
    const auto count = static_cast<int32_t>(points.size());
    // The tables are two separate requests, so failing the second also checks that the first table
    // is given back.
    for (int64_t failAt = 1; failAt <= 2; ++failAt) {
        SCOPED_TRACE("request " + std::to_string(failAt) + " fails");
        // The page is not rebuilt between passes: the first failure has to leave it intact for the
        // second to start from the same block.
        reverse_test::ResetHeap(failAt);
        EXPECT_EQ(reverse::InvertRegion(page.rows(), c.width, c.height, points.data(), count,
                                        c.box),
                  4);
        // A count equal to failAt shows that nothing more is requested once a request has failed.
        EXPECT_EQ(reverse_test::HeapRequests(), failAt);
        // Both tables have the same size, at four bytes an entry: 412 entries make 1648 bytes.
        EXPECT_EQ(reverse_test::LastRequestBytes(), int64_t{c.tableEntries} * 4);
        EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
        EXPECT_TRUE(SameBitmap(page, before));
        EXPECT_TRUE(page.GuardsIntact());
    }
    // The same call with memory to spare rewrites the block.
    reverse_test::ResetHeap();
    EXPECT_EQ(reverse::InvertRegion(page.rows(), c.width, c.height, points.data(), count, c.box),
              0);
    // Guards against a vacuous pass: the block is one that inversion really changes, so the
    // unchanged page above is due to the failure.
    EXPECT_FALSE(page == before);
    EXPECT_EQ(reverse_test::HeapBlocksHeld(), 0);
}

// SquareByRows covers the tie: its box extends 130 both ways and goes by rows, so the page's
// height of 180, not its width of 200, sizes the tables.
INSTANTIATE_TEST_SUITE_P(
    Modes, InvertFailureTest,
    ::testing::Values(FailureCase{"ByColumns", 412, 163, {100, 50, 399, 149}, 412},
                      FailureCase{"ByRows", 163, 412, {50, 100, 149, 399}, 412},
                      FailureCase{"SquareByRows", 200, 180, {20, 20, 150, 150}, 180}),
    [](const ::testing::TestParamInfo<FailureCase> &tpi) {
        return std::string(tpi.param.name);
    });

}  // namespace
