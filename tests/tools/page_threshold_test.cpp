// SPDX-License-Identifier: BSD-2-Clause
// The Leptonica-free binarisation (tools/threshold) against the real
// Leptonica steps of the reverse-video tool: the grey level of every
// colour, alpha and 16-bit value, the threshold of many histograms and
// pages, the packed bits, the tool's own reading of the bundled pages and
// of pages written in every layout, and the blocks found on the grey page.
#include "page_threshold.h"

#include "leptonica_handles.h"
#include "page_reader.h"
#include "tool_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <regex>

namespace {

using reverse_threshold::GreyHistogram;
using reverse_threshold::PixelLayout;
using reverse_video::PackedPage;
using reverse_video::PixHandle;

const char *LayoutName(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey8: return "grey";
        case PixelLayout::GreyAlpha8: return "grey+alpha";
        case PixelLayout::Rgb8: return "RGB";
        case PixelLayout::Rgba8: return "RGBA";
        case PixelLayout::Grey16BigEndian: return "16-bit big-endian";
        case PixelLayout::Grey16LittleEndian: return "16-bit little-endian";
    }
    return "?";
}

// Raw pixel rows as a binding hands them over: stride bytes apart, the
// bytes after each row's pixels filled with noise that must not matter
// (the pixels themselves start as 0 for the test to fill).
// With a palette (three bytes an entry), the pixels are one-byte indices.
struct Raster {
    PixelLayout layout = PixelLayout::Grey8;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> palette;

    std::size_t PixelBytes() const {
        return palette.empty() ? reverse_threshold::BytesPerPixel(layout) : 1;
    }
    std::uint8_t *Pixel(std::size_t x, std::size_t y) {
        return bytes.data() + y * stride + x * PixelBytes();
    }
    const std::uint8_t *Pixel(std::size_t x, std::size_t y) const {
        return bytes.data() + y * stride + x * PixelBytes();
    }
};

Raster MakeRaster(PixelLayout layout, std::size_t width, std::size_t height,
                  std::size_t padding, std::mt19937 &random) {
    Raster raster;
    raster.layout = layout;
    raster.width = width;
    raster.height = height;
    raster.stride = width * raster.PixelBytes() + padding;
    raster.bytes.resize(raster.stride * height);
    const std::size_t rowBytes = width * raster.PixelBytes();
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t i = rowBytes; i < raster.stride; ++i) {
            raster.bytes[y * raster.stride + i] = static_cast<std::uint8_t>(random());
        }
    }
    return raster;
}

// Byte k of a Leptonica raster line of 8-bit pixels (pixel 0 is the top
// byte of word 0, whatever the host's byte order).
std::uint8_t LineByte(const l_uint32 *line, std::size_t x) {
    return static_cast<std::uint8_t>(line[x / 4] >> (24 - 8 * (x % 4)));
}

void SetLineByte(l_uint32 *line, std::size_t x, std::uint8_t value) {
    const unsigned int shift = 24 - 8 * static_cast<unsigned int>(x % 4);
    line[x / 4] = (line[x / 4] & ~(0xFFu << shift)) | (l_uint32{value} << shift);
}

l_uint32 *PixLine(Pix *pix, std::size_t y) {
    return pixGetData(pix) + y * static_cast<std::size_t>(pixGetWpl(pix));
}

// The raster as Leptonica's readers give it to the tool: grey with alpha
// as RGBA with three equal channels (as its PNG reader does), 16-bit grey
// as a 16-bit image, a palette as an 8-bit image with a colormap.
PixHandle PixOf(const Raster &raster) {
    const auto width = static_cast<l_int32>(raster.width);
    const auto height = static_cast<l_int32>(raster.height);
    const PixelLayout layout = raster.layout;
    const bool paletted = !raster.palette.empty();
    const bool grey16 =
        layout == PixelLayout::Grey16BigEndian || layout == PixelLayout::Grey16LittleEndian;
    const bool alpha = layout == PixelLayout::GreyAlpha8 || layout == PixelLayout::Rgba8;
    const l_int32 depth =
        paletted || layout == PixelLayout::Grey8 ? 8 : grey16 ? 16 : 32;
    PixHandle pix(pixCreate(width, height, depth));
    if (alpha && !paletted) {
        pixSetSpp(pix.get(), 4);
    }
    if (paletted) {
        PIXCMAP *colormap = pixcmapCreate(8);
        for (std::size_t i = 0; i < raster.palette.size() / 3; ++i) {
            pixcmapAddColor(colormap, raster.palette[3 * i], raster.palette[3 * i + 1],
                            raster.palette[3 * i + 2]);
        }
        pixSetColormap(pix.get(), colormap);
    }
    for (std::size_t y = 0; y < raster.height; ++y) {
        l_uint32 *line = PixLine(pix.get(), y);
        for (std::size_t x = 0; x < raster.width; ++x) {
            const std::uint8_t *p = raster.Pixel(x, y);
            if (depth == 8) {
                SetLineByte(line, x, p[0]);
                continue;
            }
            switch (layout) {
                case PixelLayout::Grey8:
                    break;
                case PixelLayout::Grey16BigEndian:
                case PixelLayout::Grey16LittleEndian: {
                    const bool big = layout == PixelLayout::Grey16BigEndian;
                    const l_uint32 value = big ? (l_uint32{p[0]} << 8) | p[1]
                                               : (l_uint32{p[1]} << 8) | p[0];
                    const unsigned int shift = 16 - 16 * static_cast<unsigned int>(x % 2);
                    line[x / 2] = (line[x / 2] & ~(0xFFFFu << shift)) | (value << shift);
                    break;
                }
                case PixelLayout::Rgb8:
                    composeRGBPixel(p[0], p[1], p[2], &line[x]);
                    break;
                case PixelLayout::GreyAlpha8:
                    composeRGBAPixel(p[0], p[0], p[0], p[1], &line[x]);
                    break;
                case PixelLayout::Rgba8:
                    composeRGBAPixel(p[0], p[1], p[2], p[3], &line[x]);
                    break;
            }
        }
    }
    return pix;
}

// The grey levels of an 8-bit image without colormap, row after row.
std::vector<std::uint8_t> GreyBytesOf(Pix *grey) {
    EXPECT_EQ(pixGetDepth(grey), 8);
    EXPECT_EQ(pixGetColormap(grey), nullptr);
    const auto width = static_cast<std::size_t>(pixGetWidth(grey));
    const auto height = static_cast<std::size_t>(pixGetHeight(grey));
    std::vector<std::uint8_t> bytes(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const l_uint32 *line = PixLine(grey, y);
        for (std::size_t x = 0; x < width; ++x) {
            bytes[y * width + x] = LineByte(line, x);
        }
    }
    return bytes;
}

// A page binarised: the threshold used and the packed rows (spare bits 0).
struct Binarised {
    int threshold = -1;
    PackedPage page;
};

// The tool's steps (BinarisePage in page_reader.cpp) on a decoded page
// that is not 1 bpp.
PixHandle LeptonicaGrey(Pix *decoded) {
    PixHandle opaque(pixGetDepth(decoded) == 32 && pixGetSpp(decoded) == 4
                         ? pixRemoveAlpha(decoded)
                         : pixClone(decoded));
    return PixHandle(pixConvertTo8(opaque.get(), 0));
}

Binarised LeptonicaBinarise(Pix *decoded) {
    PixHandle grey = LeptonicaGrey(decoded);
    Binarised result;
    l_int32 threshold = 128;
    if (pixSplitDistributionFgBg(grey.get(), 0.0f, 1, &threshold, nullptr, nullptr, nullptr) !=
        0) {
        threshold = 128;
    }
    result.threshold = threshold;
    PixHandle binary(pixThresholdToBinary(grey.get(), threshold));
    EXPECT_TRUE(reverse_video::PixToPackedPage(binary.get(), result.page));
    return result;
}

// The unit's grey levels of a raster, written with a padded grey stride
// and returned row after row.
std::vector<std::uint8_t> UnitGrey(const Raster &raster) {
    const std::size_t greyStride = raster.width + 3;
    std::vector<std::uint8_t> grey(greyStride * raster.height, 0x5A);
    const bool converted =
        raster.palette.empty()
            ? reverse_threshold::ConvertToGrey(raster.bytes.data(), raster.layout, raster.width,
                                               raster.height, raster.stride, grey.data(),
                                               greyStride)
            : reverse_threshold::ConvertPaletteToGrey(
                  raster.bytes.data(), raster.width, raster.height, raster.stride,
                  raster.palette.data(), raster.palette.size() / 3, grey.data(), greyStride);
    EXPECT_TRUE(converted);
    std::vector<std::uint8_t> levels;
    for (std::size_t y = 0; y < raster.height; ++y) {
        const auto row = grey.begin() + static_cast<std::ptrdiff_t>(y * greyStride);
        levels.insert(levels.end(), row, row + static_cast<std::ptrdiff_t>(raster.width));
        EXPECT_TRUE(std::all_of(row + static_cast<std::ptrdiff_t>(raster.width),
                                row + static_cast<std::ptrdiff_t>(greyStride),
                                [](std::uint8_t b) { return b == 0x5A; }))
            << "bytes past a grey row were written";
    }
    return levels;
}

// Threshold and packing of grey levels (width x height, no padding), into
// rows two bytes longer than needed whose last bytes must stay untouched.
Binarised UnitBinariseGrey(const std::vector<std::uint8_t> &grey, std::size_t width,
                           std::size_t height) {
    Binarised result;
    result.threshold = reverse_threshold::GlobalThreshold(grey.data(), width, height, width);
    const std::size_t rowBytes = reverse_threshold::PackedRowBytes(width);
    const std::size_t rowStride = rowBytes + 2;
    std::vector<std::uint8_t> rows(rowStride * height, 0xA5);
    EXPECT_TRUE(reverse_threshold::PackInk(grey.data(), width, height, width, result.threshold,
                                           rows.data(), rowStride));
    result.page.width = static_cast<std::int32_t>(width);
    result.page.height = static_cast<std::int32_t>(height);
    result.page.rowBytes = rowBytes;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t *row = rows.data() + y * rowStride;
        result.page.pixels.insert(result.page.pixels.end(), row, row + rowBytes);
        EXPECT_TRUE(row[rowBytes] == 0xA5 && row[rowBytes + 1] == 0xA5)
            << "bytes past a packed row were written";
    }
    for (std::size_t y = 0; y < height; ++y) {
        result.page.rows.push_back(result.page.pixels.data() + y * rowBytes);
    }
    return result;
}

Binarised UnitBinarise(const Raster &raster) {
    return UnitBinariseGrey(UnitGrey(raster), raster.width, raster.height);
}

// Both the threshold and every packed byte, spare bits included, agree.
// (PixToPackedPage keeps one byte more than the rows need.)
void ExpectSameBinarisation(const Binarised &unit, const Binarised &leptonica) {
    EXPECT_EQ(unit.threshold, leptonica.threshold);
    ASSERT_EQ(unit.page.width, leptonica.page.width);
    ASSERT_EQ(unit.page.height, leptonica.page.height);
    ASSERT_EQ(unit.page.rowBytes, leptonica.page.rowBytes);
    const std::size_t bytes = unit.page.rowBytes * static_cast<std::size_t>(unit.page.height);
    ASSERT_GE(unit.page.pixels.size(), bytes);
    ASSERT_GE(leptonica.page.pixels.size(), bytes);
    EXPECT_TRUE(std::equal(unit.page.pixels.begin(),
                           unit.page.pixels.begin() + static_cast<std::ptrdiff_t>(bytes),
                           leptonica.page.pixels.begin()))
        << "the packed bits differ";
}

// ---------------------------------------------------------------------
// The threshold of a histogram.

// Leptonica's split of a histogram whose counts it holds as they are
// (each at most 2^24), with the tool's fallback when the split fails.
int LeptonicaSplit(const GreyHistogram &histogram) {
    NUMA *counts = numaCreate(256);
    for (const std::uint64_t count : histogram) {
        numaAddNumber(counts, static_cast<l_float32>(count));
    }
    l_int32 split = 128;
    if (numaSplitDistribution(counts, 0.0f, &split, nullptr, nullptr, nullptr, nullptr,
                              nullptr) != 0) {
        split = 128;
    }
    numaDestroy(&counts);
    return split;
}

struct HistogramCase {
    const char *name;
    std::vector<std::pair<int, std::uint64_t>> levels;  // level, count; others 0
    int known = 0;  // the threshold where it is known beforehand, else 0
};

GreyHistogram HistogramOf(const HistogramCase &c) {
    GreyHistogram histogram{};
    for (const auto &[level, count] : c.levels) {
        histogram[static_cast<std::size_t>(level)] = count;
    }
    return histogram;
}

// Shaped histograms, ties among them: two far levels give every split point
// between them the same score, and the fewest pixels (0) first after the
// lower level; in the two cases with separate best scores, equal in single
// precision, the first one found wins.
TEST(PageThresholdSplit, ShapedHistogramsMatchLeptonica) {
    std::vector<HistogramCase> cases = {
        {"empty: Leptonica fails, the tool takes 128", {}, 128},
        {"one level 0: all ink", {{0, 500}}, 2},
        {"one level 1", {{1, 1}}, 1},
        {"one level 128", {{128, 77}}, 1},
        {"one level 255: no ink", {{255, 4096}}, 1},
        {"levels 0 and 255, one pixel each", {{0, 1}, {255, 1}}},
        {"levels 10 and 200: the first empty level after 10", {{10, 3000}, {200, 9000}}, 12},
        {"adjacent levels 100 and 101", {{100, 50}, {101, 50}}},
        {"adjacent levels 254 and 255", {{254, 1}, {255, 3}}},
        {"three equal levels 0, 128, 255", {{0, 10}, {128, 10}, {255, 10}}},
        {"symmetric four levels", {{20, 7}, {60, 3}, {195, 3}, {235, 7}}},
        {"two separate best scores, mirrored", {{121, 3}, {172, 2}, {173, 2}, {224, 3}}, 123},
        {"two separate best scores", {{158, 2}, {178, 1}, {184, 3}, {207, 2}}},
        {"2^24 at two levels", {{30, 1u << 24}, {220, 1u << 24}}},
    };
    HistogramCase uniform{"uniform, 1 each", {}};
    HistogramCase uniformLarge{"uniform, 2^24 each (sum far beyond float precision)", {}};
    HistogramCase bimodal{"bimodal: ink near 40, paper near 200", {}};
    HistogramCase staircase{"rising staircase", {}};
    for (int level = 0; level < 256; ++level) {
        uniform.levels.emplace_back(level, 1);
        uniformLarge.levels.emplace_back(level, 1u << 24);
        const double ink = (level - 40) / 15.0;
        const double paper = (level - 200) / 20.0;
        bimodal.levels.emplace_back(
            level, static_cast<std::uint64_t>(3e5 * std::exp(-ink * ink) +
                                              1e6 * std::exp(-paper * paper)));
        staircase.levels.emplace_back(level, static_cast<std::uint64_t>(level / 16 + 1));
    }
    cases.push_back(uniform);
    cases.push_back(uniformLarge);
    cases.push_back(bimodal);
    cases.push_back(staircase);
    for (const HistogramCase &c : cases) {
        const GreyHistogram histogram = HistogramOf(c);
        const int threshold = reverse_threshold::SplitThreshold(histogram);
        EXPECT_EQ(threshold, LeptonicaSplit(histogram)) << c.name;
        if (c.known != 0) {
            EXPECT_EQ(threshold, c.known) << c.name;
        }
    }
}

// Random histograms of every density and count size, fixed seed.
TEST(PageThresholdSplit, RandomHistogramsMatchLeptonica) {
    std::mt19937_64 random(20240611);
    const std::uint64_t largestCounts[] = {1, 2, 5, 100, 10000, 1u << 20, 1u << 24};
    const unsigned int oneIn[] = {1, 2, 8, 64};  // a level is used one time in this many
    for (int round = 0; round < 300; ++round) {
        for (const std::uint64_t largest : largestCounts) {
            for (const unsigned int density : oneIn) {
                GreyHistogram histogram{};
                for (std::uint64_t &count : histogram) {
                    if (random() % density == 0) {
                        count = random() % (largest + 1);
                    }
                }
                ASSERT_EQ(reverse_threshold::SplitThreshold(histogram), LeptonicaSplit(histogram))
                    << "round " << round << ", counts up to " << largest << ", one level in "
                    << density;
            }
        }
    }
}

// Leptonica's histogram counts in floats, which stop at 2^24: on this page
// of 21 million pixels the true counts split elsewhere than the tool does.
TEST(PageThresholdSplit, CountsStopAt2To24AsInLeptonica) {
    constexpr std::size_t kWidth = 4096;
    constexpr std::size_t kHeight = 5216;
    constexpr std::size_t kDark = (std::size_t{1} << 24) + 1000000;
    constexpr std::size_t kMiddle = 745058;
    std::vector<std::uint8_t> grey(kWidth * kHeight, 230);
    std::fill(grey.begin(), grey.begin() + kDark, 20);
    std::fill(grey.begin() + kDark, grey.begin() + kDark + kMiddle, 120);
    PixHandle pix(pixCreate(static_cast<l_int32>(kWidth), static_cast<l_int32>(kHeight), 8));
    for (std::size_t y = 0; y < kHeight; ++y) {
        l_uint32 *line = PixLine(pix.get(), y);
        for (std::size_t x = 0; x < kWidth; ++x) {
            SetLineByte(line, x, grey[y * kWidth + x]);
        }
    }
    l_int32 leptonica = -1;
    ASSERT_EQ(pixSplitDistributionFgBg(pix.get(), 0.0f, 1, &leptonica, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(reverse_threshold::GlobalThreshold(grey.data(), kWidth, kHeight, kWidth), leptonica);

    GreyHistogram trueCounts{};
    trueCounts[20] = kDark;
    trueCounts[120] = kMiddle;
    trueCounts[230] = kWidth * kHeight - kDark - kMiddle;
    EXPECT_NE(LeptonicaSplit(trueCounts), leptonica) << "the page does not show the limit";
}

// ---------------------------------------------------------------------
// Grey levels.

// Every one of the 2^24 colours.
TEST(PageThresholdGrey, EveryColourMatchesLeptonica) {
    std::mt19937 random(1);
    Raster raster = MakeRaster(PixelLayout::Rgb8, 4096, 4096, 5, random);
    for (std::size_t y = 0; y < raster.height; ++y) {
        for (std::size_t x = 0; x < raster.width; ++x) {
            const std::size_t colour = y * raster.width + x;
            std::uint8_t *p = raster.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(colour >> 16);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour);
        }
    }
    PixHandle pix = PixOf(raster);
    PixHandle grey = LeptonicaGrey(pix.get());
    EXPECT_TRUE(UnitGrey(raster) == GreyBytesOf(grey.get()));
}

// Every sample under every alpha, in each colour channel (the green and
// blue channels see the samples in other orders), and every grey under
// every alpha.
TEST(PageThresholdGrey, EveryAlphaBlendMatchesLeptonica) {
    std::mt19937 random(2);
    Raster rgba = MakeRaster(PixelLayout::Rgba8, 256, 256, 3, random);
    Raster greyAlpha = MakeRaster(PixelLayout::GreyAlpha8, 256, 256, 1, random);
    for (std::size_t alpha = 0; alpha < 256; ++alpha) {
        for (std::size_t sample = 0; sample < 256; ++sample) {
            std::uint8_t *p = rgba.Pixel(sample, alpha);
            p[0] = static_cast<std::uint8_t>(sample);
            p[1] = static_cast<std::uint8_t>(255 - sample);
            p[2] = static_cast<std::uint8_t>(sample * 7);
            p[3] = static_cast<std::uint8_t>(alpha);
            std::uint8_t *q = greyAlpha.Pixel(sample, alpha);
            q[0] = static_cast<std::uint8_t>(sample);
            q[1] = static_cast<std::uint8_t>(alpha);
        }
    }
    for (const Raster *raster : {&rgba, &greyAlpha}) {
        PixHandle pix = PixOf(*raster);
        PixHandle grey = LeptonicaGrey(pix.get());
        EXPECT_TRUE(UnitGrey(*raster) == GreyBytesOf(grey.get())) << LayoutName(raster->layout);
    }
}

// Every 16-bit level, in both byte orders.
TEST(PageThresholdGrey, Every16BitLevelMatchesLeptonica) {
    std::mt19937 random(3);
    for (const PixelLayout layout :
         {PixelLayout::Grey16BigEndian, PixelLayout::Grey16LittleEndian}) {
        Raster raster = MakeRaster(layout, 256, 256, 2, random);
        for (std::size_t y = 0; y < 256; ++y) {
            for (std::size_t x = 0; x < 256; ++x) {
                std::uint8_t *p = raster.Pixel(x, y);
                const bool big = layout == PixelLayout::Grey16BigEndian;
                p[big ? 0 : 1] = static_cast<std::uint8_t>(y);
                p[big ? 1 : 0] = static_cast<std::uint8_t>(x);
            }
        }
        PixHandle pix = PixOf(raster);
        PixHandle grey = LeptonicaGrey(pix.get());
        EXPECT_TRUE(UnitGrey(raster) == GreyBytesOf(grey.get())) << LayoutName(layout);
    }
}

// Palettes of random colours, from one entry to 256.
TEST(PageThresholdGrey, PalettesMatchLeptonica) {
    std::mt19937 random(4);
    for (const std::size_t entries : {1u, 2u, 4u, 16u, 100u, 256u, 256u, 256u, 256u}) {
        Raster raster = MakeRaster(PixelLayout::Grey8, 64, 32, 3, random);
        raster.palette.resize(3 * entries);
        for (std::uint8_t &byte : raster.palette) {
            byte = static_cast<std::uint8_t>(random());
        }
        for (std::size_t y = 0; y < raster.height; ++y) {
            for (std::size_t x = 0; x < raster.width; ++x) {
                *raster.Pixel(x, y) = static_cast<std::uint8_t>((y * raster.width + x) % entries);
            }
        }
        PixHandle pix = PixOf(raster);
        PixHandle grey = LeptonicaGrey(pix.get());
        EXPECT_TRUE(UnitGrey(raster) == GreyBytesOf(grey.get())) << entries << " entries";
    }
}

// ---------------------------------------------------------------------
// Whole pages: grey levels, threshold and packed bits.

enum class Content { Uniform, Bimodal, OneLevel, TwoLevels, AllBlack, AllWhite };

const char *ContentName(Content content) {
    switch (content) {
        case Content::Uniform: return "uniform noise";
        case Content::Bimodal: return "bimodal";
        case Content::OneLevel: return "one level";
        case Content::TwoLevels: return "two levels";
        case Content::AllBlack: return "all 0";
        case Content::AllWhite: return "all 255";
    }
    return "?";
}

// What one pixel of a made page holds: its grey level (grey layouts), its
// colour, its alpha and the low byte of a 16-bit level.
struct Samples {
    std::uint8_t level = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    std::uint8_t lowByte = 0;
};

void WriteSamples(std::uint8_t *p, PixelLayout layout, const Samples &s) {
    switch (layout) {
        case PixelLayout::Grey8: p[0] = s.level; break;
        case PixelLayout::GreyAlpha8: p[0] = s.level; p[1] = s.alpha; break;
        case PixelLayout::Rgb8: p[0] = s.red; p[1] = s.green; p[2] = s.blue; break;
        case PixelLayout::Rgba8: p[0] = s.red; p[1] = s.green; p[2] = s.blue; p[3] = s.alpha; break;
        case PixelLayout::Grey16BigEndian: p[0] = s.level; p[1] = s.lowByte; break;
        case PixelLayout::Grey16LittleEndian: p[0] = s.lowByte; p[1] = s.level; break;
    }
}

// A page of content in layout. The intended grey of a pixel becomes its
// samples: noisy colour channels around it, a random low byte in 16 bits,
// partial alpha on part of the page, or the nearest of a few palette
// entries; all 0 and all 255 stay exactly that, opaque.
Raster MakePage(PixelLayout layout, bool paletted, Content content, std::size_t width,
                std::size_t height, std::mt19937 &random) {
    Raster raster = MakeRaster(layout, width, height, 1 + random() % 5, random);
    const auto oneLevel = static_cast<std::uint8_t>(random());
    const auto otherLevel = static_cast<std::uint8_t>(random());
    if (paletted) {
        raster.palette.resize(3 * 16);
        for (std::size_t i = 0; i < 16; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                const int noise = static_cast<int>(random() % 41) - 20;
                raster.palette[3 * i + c] =
                    static_cast<std::uint8_t>(std::clamp(static_cast<int>(i) * 17 + noise, 0, 255));
            }
        }
    }
    const bool exact = content == Content::AllBlack || content == Content::AllWhite ||
                       content == Content::OneLevel || content == Content::TwoLevels;
    auto clampLevel = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
    };
    std::normal_distribution<double> noise(0.0, 12.0);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t level = 0;
            switch (content) {
                case Content::Uniform: level = static_cast<std::uint8_t>(random()); break;
                case Content::Bimodal:
                    level = clampLevel(random() % 4 == 0 ? 45 + noise(random) : 205 + noise(random));
                    break;
                case Content::OneLevel: level = oneLevel; break;
                case Content::TwoLevels: level = random() % 3 == 0 ? oneLevel : otherLevel; break;
                case Content::AllBlack: level = 0; break;
                case Content::AllWhite: level = 255; break;
            }
            std::uint8_t *p = raster.Pixel(x, y);
            if (paletted) {
                p[0] = static_cast<std::uint8_t>(level / 17 % 16);
                continue;
            }
            auto channel = [&] { return exact ? level : clampLevel(level + noise(random)); };
            Samples samples;
            samples.level = level;
            samples.red = channel();
            samples.green = channel();
            samples.blue = channel();
            samples.alpha = exact || x % 3 != 0 ? 255 : static_cast<std::uint8_t>(random());
            samples.lowByte = static_cast<std::uint8_t>(random());
            WriteSamples(p, layout, samples);
        }
    }
    return raster;
}

// Tiny pages, single rows and columns, odd widths, in every layout and
// with every kind of content.
TEST(PageThresholdPages, MatchLeptonicaInEveryLayout) {
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 1}, {1, 17}, {17, 1}, {7, 3}, {9, 5}, {33, 4}, {65, 7}, {100, 61}};
    const PixelLayout layouts[] = {PixelLayout::Grey8,           PixelLayout::GreyAlpha8,
                                   PixelLayout::Rgb8,            PixelLayout::Rgba8,
                                   PixelLayout::Grey16BigEndian, PixelLayout::Grey16LittleEndian};
    const Content contents[] = {Content::Uniform,   Content::Bimodal,  Content::OneLevel,
                                Content::TwoLevels, Content::AllBlack, Content::AllWhite};
    std::mt19937 random(5);
    for (const auto &[width, height] : sizes) {
        for (const Content content : contents) {
            for (std::size_t i = 0; i <= std::size(layouts); ++i) {
                const bool paletted = i == std::size(layouts);
                const PixelLayout layout = paletted ? PixelLayout::Grey8 : layouts[i];
                const Raster raster = MakePage(layout, paletted, content, width, height, random);
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " +
                             (paletted ? "palette" : LayoutName(layout)) + ", " +
                             ContentName(content));
                PixHandle pix = PixOf(raster);
                ExpectSameBinarisation(UnitBinarise(raster), LeptonicaBinarise(pix.get()));
            }
        }
    }
}

// ---------------------------------------------------------------------
// The tool itself.

// The threshold the tool's note for a binarised page states.
int NotedThreshold(const reverse_video::ReadResult &read) {
    std::smatch match;
    static const std::regex threshold("grey < ([0-9]+) is ink");
    if (read.notes.size() != 1 || !std::regex_search(read.notes[0], match, threshold)) {
        ADD_FAILURE() << "no threshold note";
        return -1;
    }
    return std::stoi(match[1].str());
}

// What the tool's own reader makes of a file.
Binarised ToolBinarise(const std::string &path) {
    const reverse_video::ReadResult read = reverse_video::ReadInputPages(path);
    Binarised result;
    EXPECT_EQ(read.status, reverse_video::ExitStatus::Ok) << path << ": " << read.message;
    if (read.status != reverse_video::ExitStatus::Ok || read.pages.size() != 1) {
        ADD_FAILURE() << path << ": no page";
        return result;
    }
    result.threshold = NotedThreshold(read);
    EXPECT_TRUE(reverse_video::PixToPackedPage(read.pages[0].binary.get(), result.page));
    return result;
}

Raster RasterOfGreyPix(Pix *grey) {
    Raster raster;
    raster.width = static_cast<std::size_t>(pixGetWidth(grey));
    raster.height = static_cast<std::size_t>(pixGetHeight(grey));
    raster.stride = raster.width;
    raster.bytes = GreyBytesOf(grey);
    return raster;
}

// The bundled grey page, read by the tool.
TEST(PageThresholdTool, BundledGreyPageMatchesTheTool) {
    const std::string path = tool_tests::ExamplesFolder() + "/grey_page.png";
    PixHandle decoded(pixRead(path.c_str()));
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(pixGetDepth(decoded.get()), 8);
    const Binarised tool = ToolBinarise(path);
    ExpectSameBinarisation(UnitBinarise(RasterOfGreyPix(decoded.get())), tool);
    EXPECT_TRUE(tool.threshold > 1 && tool.threshold < 255) << tool.threshold;
}

// The bundled 1-bit OCR page made into a scan-like page in every layout
// (coloured ink and paper with noise, alpha fading across the page, a
// palette), written in a file of that layout and read back by the tool.
TEST(PageThresholdTool, OcrPageInEveryLayoutMatchesTheTool) {
    PixHandle bits(pixRead((tool_tests::ExamplesFolder() + "/ocr_page.png").c_str()));
    ASSERT_NE(bits, nullptr);
    ASSERT_EQ(pixGetDepth(bits.get()), 1);
    const auto width = static_cast<std::size_t>(pixGetWidth(bits.get()));
    const auto height = static_cast<std::size_t>(pixGetHeight(bits.get()));
    const std::string folder = tool_tests::FreshFolder();
    std::mt19937 random(6);
    auto around = [&](int level) {
        return static_cast<std::uint8_t>(std::clamp(level + static_cast<int>(random() % 31) - 15, 0, 255));
    };
    struct FileCase {
        const char *name;
        PixelLayout layout;
        bool paletted;
        l_int32 format;
    };
    const FileCase files[] = {
        {"grey.png", PixelLayout::Grey8, false, IFF_PNG},
        {"rgb.png", PixelLayout::Rgb8, false, IFF_PNG},
        {"rgba.png", PixelLayout::Rgba8, false, IFF_PNG},
        {"grey16.png", PixelLayout::Grey16BigEndian, false, IFF_PNG},
        {"grey16.tif", PixelLayout::Grey16LittleEndian, false, IFF_TIFF_ZIP},
        {"palette.png", PixelLayout::Grey8, true, IFF_PNG},
    };
    for (const FileCase &file : files) {
        SCOPED_TRACE(file.name);
        Raster raster = MakeRaster(file.layout, width, height, 3, random);
        if (file.paletted) {
            raster.palette = {250, 245, 230, 30, 40, 120, 200, 190, 170, 90, 20, 20};
        }
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                l_uint32 bit = 0;
                pixGetPixel(bits.get(), static_cast<l_int32>(x), static_cast<l_int32>(y), &bit);
                const bool ink = bit == 1;
                std::uint8_t *p = raster.Pixel(x, y);
                if (file.paletted) {
                    p[0] = static_cast<std::uint8_t>((ink ? 1 : 0) + 2 * (random() % 2));
                    continue;
                }
                Samples samples;
                samples.level = around(ink ? 60 : 215);
                samples.red = around(ink ? 30 : 240);
                samples.green = around(ink ? 40 : 230);
                samples.blue = around(ink ? 120 : 200);
                samples.alpha = static_cast<std::uint8_t>(255 - 200 * x / width);
                samples.lowByte = static_cast<std::uint8_t>(random());
                WriteSamples(p, file.layout, samples);
            }
        }
        PixHandle pix = PixOf(raster);
        pixSetZlibCompression(pix.get(), 1);  // noisy pages compress slowly
        const std::string path = folder + "/" + file.name;
        ASSERT_EQ(pixWrite(path.c_str(), pix.get(), file.format), 0);
        const Binarised tool = ToolBinarise(path);
        ExpectSameBinarisation(UnitBinarise(raster), tool);
        ExpectSameBinarisation(LeptonicaBinarise(pix.get()), tool);
    }
}

// The grey page binarised by the unit and corrected by ReverseVideo: the
// blocks the tool prints for the file, and the pixels it writes.
TEST(PageThresholdTool, GreyPageGivesTheToolsBlocks) {
    const std::string path = tool_tests::ExamplesFolder() + "/grey_page.png";
    const std::string folder = tool_tests::FreshFolder();
    const tool_tests::ToolRun run = tool_tests::RunTool(folder, {path, "-o", "out.pbm"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty()) << "the grey page needs blocks";

    PixHandle decoded(pixRead(path.c_str()));
    ASSERT_NE(decoded, nullptr);
    const Raster raster = RasterOfGreyPix(decoded.get());
    const tool_tests::Corrected corrected = tool_tests::CorrectDirectly(UnitBinarise(raster).page);
    EXPECT_EQ(tool_tests::BlockLines(corrected.blocks), run.out);
    EXPECT_TRUE(tool_tests::SamePixels(tool_tests::ReadPackedPage(folder + "/out.pbm"),
                                       corrected.page));
}

// ---------------------------------------------------------------------
// Arguments.

// Calls that cannot be worked are refused and write nothing; empty pages
// need no pointers and split at the tool's fallback.
TEST(PageThresholdArguments, RefusedCallsWriteNothing) {
    const std::uint8_t pixels[16] = {0, 50, 100, 150, 200, 250, 0, 50,
                                     100, 150, 200, 250, 0, 50, 100, 150};
    const std::uint8_t palette[6] = {0, 0, 0, 255, 255, 255};
    std::uint8_t out[16];
    std::fill(std::begin(out), std::end(out), 0xEE);
    using reverse_threshold::ConvertPaletteToGrey;
    using reverse_threshold::ConvertToGrey;
    using reverse_threshold::PackInk;
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    EXPECT_FALSE(ConvertToGrey(nullptr, PixelLayout::Grey8, 4, 2, 4, out, 4));
    EXPECT_FALSE(ConvertToGrey(pixels, PixelLayout::Grey8, 4, 2, 4, nullptr, 4));
    EXPECT_FALSE(ConvertToGrey(pixels, PixelLayout::Rgb8, 4, 1, 11, out, 4)) << "stride < 12";
    EXPECT_FALSE(ConvertToGrey(pixels, PixelLayout::Rgba8, 2, 2, 8, out, 1)) << "grey stride";
    EXPECT_FALSE(ConvertToGrey(pixels, PixelLayout::Rgba8, huge, 1, 16, out, 16))
        << "a row size that overflows";
    EXPECT_FALSE(ConvertPaletteToGrey(pixels, 4, 1, 4, palette, 257, out, 4));
    EXPECT_FALSE(ConvertPaletteToGrey(pixels, 4, 1, 4, nullptr, 2, out, 4));
    EXPECT_FALSE(ConvertPaletteToGrey(pixels, 4, 1, 4, palette, 2, out, 3));
    EXPECT_FALSE(PackInk(pixels, 9, 1, 9, 128, out, 1)) << "row stride < 2";
    EXPECT_FALSE(PackInk(pixels, 8, 2, 7, 128, out, 1)) << "grey stride";
    EXPECT_FALSE(PackInk(nullptr, 8, 1, 8, 128, out, 1));
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t b) { return b == 0xEE; }));

    // An index beyond the palette is refused.
    const std::uint8_t indices[3] = {0, 1, 2};
    EXPECT_FALSE(ConvertPaletteToGrey(indices, 3, 1, 3, palette, 2, out, 3));
    EXPECT_TRUE(ConvertPaletteToGrey(indices, 2, 1, 3, palette, 2, out, 3));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);

    EXPECT_EQ(reverse_threshold::GlobalThreshold(nullptr, 4, 2, 4), -1);
    EXPECT_EQ(reverse_threshold::GlobalThreshold(pixels, 4, 2, 3), -1);
    EXPECT_EQ(reverse_threshold::GlobalThreshold(nullptr, 0, 5, 0), 128);
    EXPECT_EQ(reverse_threshold::GlobalThreshold(nullptr, 5, 0, 5), 128);
    EXPECT_TRUE(ConvertToGrey(nullptr, PixelLayout::Rgba8, 0, 3, 0, nullptr, 0));
    EXPECT_TRUE(PackInk(nullptr, 3, 0, 3, 128, nullptr, 1));
}

}  // namespace
