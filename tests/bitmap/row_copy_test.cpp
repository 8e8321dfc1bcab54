// SPDX-License-Identifier: BSD-2-Clause
// The row-wise copies: each covers exactly bytes 0 to RowBytes - 1 of
// every row, reached through the row table, and nothing beyond.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::kGuardValue;
using reverse_test::Lcg;
using reverse_test::TestBitmap;

// Rows of a chosen length, each followed by guard bytes, with a row table
// that lists them in reverse order: table entry y is storage row
// height - 1 - y.
struct ReversedRows {
    static constexpr size_t kGuard = 4;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t *> table;
    size_t length;

    ReversedRows(int32_t height, size_t rowLength, uint8_t fill) : length(rowLength) {
        for (int32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> row(rowLength, fill);
            row.insert(row.end(), kGuard, kGuardValue);
            storage.push_back(row);
        }
        for (size_t i = storage.size(); i-- > 0;) table.push_back(storage[i].data());
    }
    const std::vector<uint8_t> &Row(int32_t y) const {
        return storage[storage.size() - 1 - static_cast<size_t>(y)];
    }
};

class RowCopyTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(RowCopyTest, ComplementCopyWritesExactlyRowBytes) {
    const int32_t width = GetParam();
    constexpr int32_t kHeight = 5;
    const auto rowBytes = static_cast<size_t>(reverse::RowBytes(width));
    Lcg random(static_cast<uint32_t>(width));
    TestBitmap source(width, kHeight, false);
    reverse_test::Scatter(source, random, 50, 0, 0, width - 1, kHeight - 1);
    source.RandomizeSpareBits(random.Next());
    const TestBitmap sourceBefore = source;

    // Target rows one byte longer than the pixel bytes, as the working
    // mask's rows are when the width is a multiple of 8.
    ReversedRows target(kHeight, rowBytes + 1, 0x3C);
    reverse::ComplementCopyRows(target.table.data(), source.rows(), width, kHeight);

    for (int32_t y = 0; y < kHeight; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        const std::vector<uint8_t> &row = target.Row(y);
        for (size_t b = 0; b < rowBytes; ++b)
            EXPECT_EQ(row[b], static_cast<uint8_t>(~source.RowStorage(y)[b])) << "byte " << b;
        EXPECT_EQ(row[rowBytes], 0x3C) << "the byte after RowBytes was written";
        for (size_t b = rowBytes + 1; b < row.size(); ++b) EXPECT_EQ(row[b], kGuardValue);
    }
    EXPECT_TRUE(source == sourceBefore) << "the source changed";
    EXPECT_TRUE(source.GuardsIntact());
}

TEST_P(RowCopyTest, CopyWritesExactlyRowBytes) {
    const int32_t width = GetParam();
    constexpr int32_t kHeight = 5;
    const auto rowBytes = static_cast<size_t>(reverse::RowBytes(width));
    Lcg random(static_cast<uint32_t>(width) + 100u);
    // The source has rows of the allocated length, the extra byte filled
    // with a value that must not travel.
    ReversedRows source(kHeight, rowBytes + 1, 0x00);
    for (auto &row : source.storage)
        for (size_t b = 0; b < rowBytes + 1; ++b) row[b] = static_cast<uint8_t>(random.Next());
    const auto sourceBefore = source.storage;

    TestBitmap target(width, kHeight, false);
    reverse::CopyRows(target.rows(), source.table.data(), width, kHeight);

    for (int32_t y = 0; y < kHeight; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        for (size_t b = 0; b < rowBytes; ++b)
            EXPECT_EQ(target.RowStorage(y)[b], source.Row(y)[b]) << "byte " << b;
    }
    EXPECT_TRUE(target.GuardsIntact()) << "a byte after RowBytes was written";
    EXPECT_EQ(source.storage, sourceBefore) << "the source changed";
}

// The complement copy works wide rows in chunks laid from the first
// 32-byte boundary of each target row, so where it starts and ends
// depends on the row's address: every row length from 32 to 72 bytes at
// every offset from a 32-byte boundary, with and without AVX2, must write
// exactly its pixel bytes.
TEST(RowCopyAlignment, ComplementCopyAtEveryTargetOffset) {
    constexpr size_t kGuard = 40;
    Lcg random(7);
    for (int32_t rowBytes = 32; rowBytes <= 72; ++rowBytes) {
        const int32_t width = 8 * rowBytes - 3;
        TestBitmap source(width, 1, false);
        reverse_test::Scatter(source, random, 50, 0, 0, width - 1, 0);
        for (size_t offset = 0; offset < 32; ++offset) {
            for (const bool avx2 : {true, false}) {
                std::vector<uint8_t> buffer(64 + kGuard + static_cast<size_t>(rowBytes) + kGuard,
                                            kGuardValue);
                const auto base = reinterpret_cast<uintptr_t>(buffer.data()) + kGuard;
                uint8_t *row = buffer.data() + kGuard + (32 - base % 32) % 32 + offset;
                uint8_t *const target[] = {row};
                reverse::ComplementCopyRowsUsing(target, source.rows(), width, 1, avx2);
                const auto label = std::to_string(rowBytes) + " bytes at offset " +
                                   std::to_string(offset) + (avx2 ? "" : " without AVX2");
                const std::vector<uint8_t> &pixels = source.RowStorage(0);
                for (int32_t b = 0; b < rowBytes; ++b) {
                    ASSERT_EQ(row[b], static_cast<uint8_t>(~pixels[static_cast<size_t>(b)]))
                        << label << ", byte " << b;
                }
                for (uint8_t *at = buffer.data(); at < buffer.data() + buffer.size(); ++at) {
                    if (at < row || at >= row + rowBytes) {
                        ASSERT_EQ(*at, kGuardValue) << label << ", a byte outside the row";
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowCopyTest,
                         ::testing::Values(0, 1, 7, 8, 9, 15, 16, 17, 33, 64, 100),
                         [](const ::testing::TestParamInfo<int32_t> &tpi) {
                             return "Width" + std::to_string(tpi.param);
                         });

}  // namespace
