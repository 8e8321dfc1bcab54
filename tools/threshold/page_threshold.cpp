// SPDX-License-Identifier: BSD-2-Clause
// page_threshold.cpp - grey levels, the global threshold and packing, as
// the reverse-video tool gets them from Leptonica.
//
// The arithmetic copies Leptonica's, type for type: where it works in
// single precision this does too, where it mixes in a double literal this
// does the same, because a different rounding moves a grey level or a
// threshold by one on some pages.
#include "page_threshold.h"

#include <algorithm>
#include <cfloat>
#include <limits>

// Leptonica's results are those of each operation rounded on its own;
// an x87-style wider evaluation would round differently.
static_assert(FLT_EVAL_METHOD == 0, "float and double operations must be evaluated as written");

#if defined(__clang__)
// A fused multiply-add rounds once where Leptonica rounds twice. The build
// passes -ffp-contract=off as well; this keeps clang right without it.
#pragma STDC FP_CONTRACT OFF
#endif

namespace reverse_threshold {

namespace {

// Leptonica's luminance weights (L_RED_WEIGHT, L_GREEN_WEIGHT,
// L_BLUE_WEIGHT), in single precision as it declares them.
constexpr float kRedWeight = 0.3f;
constexpr float kGreenWeight = 0.5f;
constexpr float kBlueWeight = 0.2f;

// The largest count that Leptonica's float histogram reaches: adding 1 to
// 2^24 in single precision gives 2^24 again.
constexpr std::uint64_t kLargestFloatCount = std::uint64_t{1} << 24;

// The threshold the tool uses when Leptonica cannot split the histogram.
constexpr int kFallbackThreshold = 128;

// Grey level of a colour: the weighted sum in single precision, rounded
// by adding one half and truncating.
std::uint8_t Luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const float level = kRedWeight * static_cast<float>(red) +
                        kGreenWeight * static_cast<float>(green) +
                        kBlueWeight * static_cast<float>(blue) + 0.5f;
    return static_cast<std::uint8_t>(static_cast<int>(level));
}

// A sample seen through alpha onto white paper, as Leptonica's uniform
// blend computes it: the paper's share in double precision (its 1.0 is a
// double), the sample's share in single, the sum truncated. White with
// alpha 1 thus gives 254, not 255.
std::uint8_t BlendOntoWhite(std::uint8_t sample, std::uint8_t alpha) {
    const float fraction = static_cast<float>(alpha) / 255.0f;
    const double paper = (1.0 - static_cast<double>(fraction)) * 255.0;
    const float ink = fraction * static_cast<float>(sample);
    return static_cast<std::uint8_t>(static_cast<int>(paper + static_cast<double>(ink)));
}

// One row of width pixels in layout to grey levels.
void ConvertRow(const std::uint8_t *in, PixelLayout layout, std::size_t width,
                std::uint8_t *out) {
    switch (layout) {
        case PixelLayout::Grey8:
            std::copy(in, in + width, out);
            break;
        case PixelLayout::GreyAlpha8:
            // Leptonica reads grey with alpha as RGBA with three equal
            // channels; the luminance of an equal triple is the level
            // itself, so the blend alone gives the grey level.
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = BlendOntoWhite(in[2 * x], in[2 * x + 1]);
            }
            break;
        case PixelLayout::Rgb8:
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = Luminance(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
            }
            break;
        case PixelLayout::Rgba8:
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t alpha = in[4 * x + 3];
                out[x] = Luminance(BlendOntoWhite(in[4 * x], alpha),
                                   BlendOntoWhite(in[4 * x + 1], alpha),
                                   BlendOntoWhite(in[4 * x + 2], alpha));
            }
            break;
        case PixelLayout::Grey16BigEndian:
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = in[2 * x];
            }
            break;
        case PixelLayout::Grey16LittleEndian:
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = in[2 * x + 1];
            }
            break;
    }
}

// True when rows of width items of itemBytes each fit in stride.
bool RowFits(std::size_t width, std::size_t itemBytes, std::size_t stride) {
    return width <= std::numeric_limits<std::size_t>::max() / itemBytes &&
           width * itemBytes <= stride;
}

}  // namespace

std::size_t BytesPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey8:
            return 1;
        case PixelLayout::GreyAlpha8:
        case PixelLayout::Grey16BigEndian:
        case PixelLayout::Grey16LittleEndian:
            return 2;
        case PixelLayout::Rgb8:
            return 3;
        case PixelLayout::Rgba8:
            return 4;
    }
    return 1;
}

bool ConvertToGrey(const std::uint8_t *pixels, PixelLayout layout, std::size_t width,
                   std::size_t height, std::size_t stride, std::uint8_t *grey,
                   std::size_t greyStride) {
    if (width == 0 || height == 0) {
        return true;
    }
    if (pixels == nullptr || grey == nullptr || !RowFits(width, BytesPerPixel(layout), stride) ||
        greyStride < width) {
        return false;
    }
    for (std::size_t y = 0; y < height; ++y) {
        ConvertRow(pixels + y * stride, layout, width, grey + y * greyStride);
    }
    return true;
}

bool ConvertPaletteToGrey(const std::uint8_t *indices, std::size_t width, std::size_t height,
                          std::size_t stride, const std::uint8_t *palette,
                          std::size_t paletteSize, std::uint8_t *grey, std::size_t greyStride) {
    if (paletteSize > 256 || (paletteSize > 0 && palette == nullptr)) {
        return false;
    }
    if (width == 0 || height == 0) {
        return true;
    }
    if (indices == nullptr || grey == nullptr || stride < width || greyStride < width) {
        return false;
    }
    std::array<std::uint8_t, 256> levels{};
    for (std::size_t i = 0; i < paletteSize; ++i) {
        levels[i] = Luminance(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t *in = indices + y * stride;
        std::uint8_t *out = grey + y * greyStride;
        for (std::size_t x = 0; x < width; ++x) {
            if (in[x] >= paletteSize) {
                return false;
            }
            out[x] = levels[in[x]];
        }
    }
    return true;
}

bool CountGreyLevels(const std::uint8_t *grey, std::size_t width, std::size_t height,
                     std::size_t stride, GreyHistogram &histogram) {
    histogram.fill(0);
    if (width == 0 || height == 0) {
        return true;
    }
    if (grey == nullptr || stride < width) {
        return false;
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t *row = grey + y * stride;
        for (std::size_t x = 0; x < width; ++x) {
            ++histogram[row[x]];
        }
    }
    return true;
}

// Leptonica's split of a distribution (numaSplitDistribution with score
// fraction 0): for every split point i, with levels 0..i below and
// i+1..255 above, an Otsu score from the running counts and means of the
// two parts, all in single precision and updated from one split point to
// the next exactly as Leptonica updates them; then, among the contiguous
// split points whose score equals the best (the first best found, the
// middle level when every score is 0), the one whose level has the fewest
// pixels (the first of equals). The threshold is that point plus one,
// since levels below the threshold are ink.
int SplitThreshold(const GreyHistogram &histogram) {
    constexpr int kLevels = 256;
    std::array<float, kLevels> count{};
    float total = 0.0f;
    float weightedTotal = 0.0f;
    for (int i = 0; i < kLevels; ++i) {
        const auto level = static_cast<std::size_t>(i);
        count[level] = static_cast<float>(std::min(histogram[level], kLargestFloatCount));
        total += count[level];
        weightedTotal += static_cast<float>(i) * count[level];
    }
    if (!(total > 0.0f)) {
        return kFallbackThreshold;
    }

    // The scores, scaled so that an even split of levels 0 and 255 scores 1.
    const float norm = 4.0f / (static_cast<float>(kLevels - 1) * static_cast<float>(kLevels - 1));
    std::array<float, kLevels> score{};
    float lowerCount = 0.0f;
    float lowerMean = 0.0f;
    float upperCount = total;
    float upperMean = weightedTotal / total;
    int bestSplit = kLevels / 2;
    float bestScore = 0.0f;
    for (int i = 0; i < kLevels; ++i) {
        const auto level = static_cast<std::size_t>(i);
        const float value = count[level];
        const float weighted = static_cast<float>(i) * value;
        const float nextLowerCount = lowerCount + value;
        const float nextLowerMean = nextLowerCount == 0.0f
                                        ? lowerMean
                                        : (lowerCount * lowerMean + weighted) / nextLowerCount;
        const float nextUpperCount = upperCount - value;
        const float nextUpperMean = nextUpperCount == 0.0f
                                        ? upperMean
                                        : (upperCount * upperMean - weighted) / nextUpperCount;
        const float lowerFraction = nextLowerCount / total;
        const float gap = nextUpperMean - nextLowerMean;
        score[level] = norm * (lowerFraction * (1.0f - lowerFraction)) * gap * gap;
        if (score[level] > bestScore) {
            bestScore = score[level];
            bestSplit = i;
        }
        lowerCount = nextLowerCount;
        lowerMean = nextLowerMean;
        upperCount = nextUpperCount;
        upperMean = nextUpperMean;
    }

    // The run of split points around the best whose score is not below it.
    int first = bestSplit;
    while (first > 0 && !(score[static_cast<std::size_t>(first - 1)] < bestScore)) {
        --first;
    }
    int last = bestSplit;
    while (last < kLevels - 1 && !(score[static_cast<std::size_t>(last + 1)] < bestScore)) {
        ++last;
    }
    int split = first;
    for (int i = first + 1; i <= last; ++i) {
        if (count[static_cast<std::size_t>(i)] < count[static_cast<std::size_t>(split)]) {
            split = i;
        }
    }
    return std::min(255, split + 1);
}

int GlobalThreshold(const std::uint8_t *grey, std::size_t width, std::size_t height,
                    std::size_t stride) {
    GreyHistogram histogram;
    if (!CountGreyLevels(grey, width, height, stride, histogram)) {
        return -1;
    }
    return SplitThreshold(histogram);
}

std::size_t PackedRowBytes(std::size_t width) {
    return width / 8 + (width % 8 != 0 ? 1 : 0);
}

bool PackInk(const std::uint8_t *grey, std::size_t width, std::size_t height,
             std::size_t greyStride, int threshold, std::uint8_t *rows, std::size_t rowStride) {
    if (width == 0 || height == 0) {
        return true;
    }
    const std::size_t rowBytes = PackedRowBytes(width);
    if (grey == nullptr || rows == nullptr || greyStride < width || rowStride < rowBytes) {
        return false;
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t *in = grey + y * greyStride;
        std::uint8_t *out = rows + y * rowStride;
        for (std::size_t byte = 0; byte < rowBytes; ++byte) {
            unsigned int bits = 0;
            const std::size_t end = std::min(width, 8 * byte + 8);
            for (std::size_t x = 8 * byte; x < end; ++x) {
                if (in[x] < threshold) {
                    bits |= 0x80u >> (x % 8);
                }
            }
            out[byte] = static_cast<std::uint8_t>(bits);
        }
    }
    return true;
}

}  // namespace reverse_threshold
