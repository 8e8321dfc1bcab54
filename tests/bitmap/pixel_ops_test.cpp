// SPDX-License-Identifier: BSD-2-Clause
// The four pixel operations and the bit order they share: pixel x of row
// y is bit 0x80 >> (x mod 8) of byte x / 8 of row y.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "support/stage_helpers.h"
#include "support/test_bitmap.h"

namespace {

using reverse_test::Lcg;
using reverse_test::SameBitmap;
using reverse_test::TestBitmap;

// Three rows of three bytes each, kept apart in memory and reached in
// shuffled order through the table, so that a stride or a row-order
// assumption shows up as a write to the wrong row.
struct RawRows {
    std::array<std::vector<uint8_t>, 3> storage;
    std::array<uint8_t *, 3> table{};
    explicit RawRows(uint8_t fill) {
        for (auto &row : storage) row.assign(3, fill);
        table = {storage[2].data(), storage[0].data(), storage[1].data()};
    }
    // The bytes of row y of the table.
    const std::vector<uint8_t> &Row(int32_t y) const {
        static constexpr std::array<size_t, 3> kOrder = {2, 0, 1};
        return storage[kOrder[static_cast<size_t>(y)]];
    }
};

struct BitCase {
    int32_t x;
    size_t byte;
    uint8_t bit;
};

constexpr std::array<BitCase, 6> kBitCases = {{
    {0, 0, 0x80},
    {1, 0, 0x40},
    {7, 0, 0x01},
    {8, 1, 0x80},
    {15, 1, 0x01},
    {20, 2, 0x08},
}};

// Each operation touches exactly the named bit of the named row and byte.
TEST(PixelOps, BitOrderOfEachOperation) {
    for (const BitCase &c : kBitCases) {
        for (int32_t y = 0; y < 3; ++y) {
            SCOPED_TRACE("x=" + std::to_string(c.x) + " y=" + std::to_string(y));

            RawRows clear(0x00);
            reverse::SetPixelBit(clear.table.data(), c.x, y);
            RawRows flippedUp(0x00);
            reverse::FlipPixelBit(flippedUp.table.data(), c.x, y);
            RawRows set(0xFF);
            reverse::ClearPixelBit(set.table.data(), c.x, y);
            RawRows flippedDown(0xFF);
            reverse::FlipPixelBit(flippedDown.table.data(), c.x, y);

            for (int32_t row = 0; row < 3; ++row)
                for (size_t b = 0; b < 3; ++b) {
                    const bool hit = row == y && b == c.byte;
                    const uint8_t up = hit ? c.bit : 0x00;
                    const uint8_t down = static_cast<uint8_t>(hit ? 0xFF ^ c.bit : 0xFF);
                    EXPECT_EQ(clear.Row(row)[b], up) << "SetPixelBit row " << row << " byte " << b;
                    EXPECT_EQ(flippedUp.Row(row)[b], up) << "FlipPixelBit row " << row;
                    EXPECT_EQ(set.Row(row)[b], down) << "ClearPixelBit row " << row;
                    EXPECT_EQ(flippedDown.Row(row)[b], down) << "FlipPixelBit row " << row;
                }

            // PixelIsSet reads that bit and no other.
            RawRows one(0x00);
            reverse::SetPixelBit(one.table.data(), c.x, y);
            RawRows allButOne(0xFF);
            reverse::ClearPixelBit(allButOne.table.data(), c.x, y);
            for (int32_t row = 0; row < 3; ++row)
                for (int32_t x = 0; x < 24; ++x) {
                    const bool hit = row == y && x == c.x;
                    EXPECT_EQ(reverse::PixelIsSet(one.table.data(), x, row), hit)
                        << "PixelIsSet(" << x << "," << row << ")";
                    EXPECT_EQ(reverse::PixelIsSet(allButOne.table.data(), x, row), !hit)
                        << "PixelIsSet(" << x << "," << row << ")";
                }
        }
    }
}

enum class Op { kSet, kClear, kFlip };

// On a random bitmap, every operation at every pixel changes that pixel
// as it should and leaves every other pixel, the spare bits and the guard
// bytes alone. The width is not a multiple of 8, so the last byte holds
// spare bits.
TEST(PixelOps, EachOperationChangesOnlyItsPixel) {
    constexpr int32_t kWidth = 21;
    constexpr int32_t kHeight = 3;
    Lcg random(7);
    for (Op op : {Op::kSet, Op::kClear, Op::kFlip})
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " at (" +
                             std::to_string(x) + "," + std::to_string(y) + ")");
                TestBitmap page(kWidth, kHeight, false);
                reverse_test::Scatter(page, random, 50, 0, 0, kWidth - 1, kHeight - 1);
                page.RandomizeSpareBits(random.Next());
                TestBitmap expected = page;
                const bool before = page.Get(x, y);
                EXPECT_EQ(reverse::PixelIsSet(page.rows(), x, y), before);
                switch (op) {
                case Op::kSet:
                    reverse::SetPixelBit(page.rows(), x, y);
                    expected.Put(x, y, true);
                    break;
                case Op::kClear:
                    reverse::ClearPixelBit(page.rows(), x, y);
                    expected.Put(x, y, false);
                    break;
                case Op::kFlip:
                    reverse::FlipPixelBit(page.rows(), x, y);
                    expected.Put(x, y, !before);
                    break;
                }
                EXPECT_TRUE(SameBitmap(page, expected));
                EXPECT_TRUE(page.GuardsIntact());
            }
}

// The range operations against the pixel operations, for ranges that
// start at each bit of the first bytes and end anywhere in a row long
// enough for every way a range is split: within a byte, within eight
// bytes, and longer ones with every number of whole bytes left after
// their sixteen-byte pieces. The other pixels, the spare bits and the
// guard bytes stay as they were.
TEST(PixelOps, RangeOperationsMatchPixelByPixel) {
    constexpr int32_t kWidth = 333;
    Lcg random(11);
    std::vector<int32_t> firsts;
    for (int32_t first = 0; first < 24; ++first) firsts.push_back(first);
    for (const int32_t first : {61, 127, 200, 300}) firsts.push_back(first);
    for (const bool flip : {false, true})
        for (const int32_t first : firsts)
            for (int32_t last = first; last < kWidth; ++last) {
                TestBitmap page(kWidth, 1, false);
                reverse_test::Scatter(page, random, 50, 0, 0, kWidth - 1, 0);
                page.RandomizeSpareBits(random.Next());
                TestBitmap expected = page;
                for (int32_t x = first; x <= last; ++x) {
                    if (flip) {
                        reverse::FlipPixelBit(expected.rows(), x, 0);
                    } else {
                        reverse::ClearPixelBit(expected.rows(), x, 0);
                    }
                }
                if (flip) {
                    reverse::FlipPixelRange(page.rows()[0], first, last);
                } else {
                    reverse::ClearPixelRange(page.rows()[0], first, last);
                }
                ASSERT_TRUE(page == expected)
                    << (flip ? "flip " : "clear ") << first << " to " << last;
                ASSERT_TRUE(page.GuardsIntact()) << first << " to " << last;
            }
}

}  // namespace
