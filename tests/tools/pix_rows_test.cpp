// SPDX-License-Identifier: BSD-2-Clause
// Conversion between Leptonica's 1-bpp words and the library's packed
// rows: the bit of every pixel, and round trips on widths that are not
// multiples of 8 or 32.
#include "pix_rows.h"
#include "leptonica_handles.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using reverse_video::PackedPage;
using reverse_video::PixHandle;

PixHandle RandomPix(int width, int height, unsigned int seed) {
    PixHandle pix(pixCreate(width, height, 1));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (random() % 3 == 0) {
                pixSetPixel(pix.get(), x, y, 1);
            }
        }
    }
    return pix;
}

class PixRowsWidth : public testing::TestWithParam<int> {};

// Every pixel lands in byte x / 8 under bit 0x80 >> (x % 8), black as a
// set bit, and the spare bits of the last byte are clear.
TEST_P(PixRowsWidth, EveryPixelInItsBit) {
    const int width = GetParam();
    const int height = 5;
    PixHandle pix = RandomPix(width, height, static_cast<unsigned int>(width));
    PackedPage page;
    ASSERT_TRUE(reverse_video::PixToPackedPage(pix.get(), page));
    ASSERT_EQ(page.width, width);
    ASSERT_EQ(page.height, height);
    ASSERT_EQ(page.rowBytes, static_cast<std::size_t>((width + 7) / 8));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            l_uint32 value = 0;
            pixGetPixel(pix.get(), x, y, &value);
            const unsigned int bit =
                page.rows[static_cast<std::size_t>(y)][x / 8] & (0x80u >> (x % 8));
            EXPECT_EQ(bit != 0, value == 1) << "x " << x << " y " << y;
        }
        if (width % 8 != 0) {
            const unsigned int spare = 0xFFu >> (width % 8);
            EXPECT_EQ(page.rows[static_cast<std::size_t>(y)][page.rowBytes - 1] & spare, 0u);
        }
    }
}

// Packed rows back to Leptonica give the same image, pad bits clear.
TEST_P(PixRowsWidth, RoundTripIsExact) {
    const int width = GetParam();
    PixHandle pix = RandomPix(width, 7, 1000u + static_cast<unsigned int>(width));
    PackedPage page;
    ASSERT_TRUE(reverse_video::PixToPackedPage(pix.get(), page));
    PixHandle back(reverse_video::PackedPageToPix(page));
    ASSERT_NE(back, nullptr);
    l_int32 same = 0;
    pixEqual(pix.get(), back.get(), &same);
    EXPECT_TRUE(same);
    // Set spare bits in the packed page must not reach Leptonica's pad bits.
    if (width % 8 != 0) {
        const auto spare = static_cast<unsigned char>(0xFFu >> (width % 8));
        for (std::size_t y = 0; y < 7; ++y) page.rows[y][page.rowBytes - 1] |= spare;
        PixHandle fromDirty(reverse_video::PackedPageToPix(page));
        const l_int32 wpl = pixGetWpl(fromDirty.get());
        for (l_int32 y = 0; y < 7; ++y) {
            const l_uint32 lastWord = pixGetData(fromDirty.get())[y * wpl + wpl - 1];
            EXPECT_EQ(lastWord & (0xFFFFFFFFu >> (width % 32)), 0u) << "row " << y;
        }
        pixEqual(pix.get(), fromDirty.get(), &same);
        EXPECT_TRUE(same);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PixRowsWidth,
                         testing::Values(1, 7, 8, 9, 31, 32, 33, 63, 65, 100, 1001));

TEST(PixRows, RefusesWhatIsNotPlainOneBit) {
    PackedPage page;
    PixHandle grey(pixCreate(10, 10, 8));
    EXPECT_FALSE(reverse_video::PixToPackedPage(grey.get(), page));
    PixHandle mapped(pixCreate(10, 10, 1));
    pixSetColormap(mapped.get(), pixcmapCreateLinear(1, 2));
    EXPECT_FALSE(reverse_video::PixToPackedPage(mapped.get(), page));
    EXPECT_FALSE(reverse_video::PixToPackedPage(nullptr, page));
}

TEST(PixRows, SinglePixelIsTheTopBit) {
    PixHandle pix(pixCreate(1, 1, 1));
    pixSetPixel(pix.get(), 0, 0, 1);
    PackedPage page;
    ASSERT_TRUE(reverse_video::PixToPackedPage(pix.get(), page));
    EXPECT_EQ(page.rows[0][0], 0x80);
}

}  // namespace
