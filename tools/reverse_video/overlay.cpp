// SPDX-License-Identifier: BSD-2-Clause
// overlay.cpp - block outlines and numbers drawn over a page.
#include "overlay.h"

#include "leptonica_handles.h"

#include <algorithm>
#include <array>
#include <string>

namespace reverse_video {

namespace {

// Digits 0 to 9, five columns by seven rows, one string per row.
constexpr std::array<std::array<const char *, 7>, 10> kDigitGlyphs{{
    {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11111", "00010", "00100", "00010", "00001", "10001", "01110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
}};

// Outline colours, cycled so that neighbouring blocks differ.
constexpr std::array<std::array<l_int32, 3>, 4> kColours{{
    {220, 20, 60}, {0, 120, 255}, {0, 170, 60}, {230, 120, 0}}};

// Fills a rectangle, clipped to the picture.
void FillRect(Pix *picture, l_int32 x, l_int32 y, l_int32 w, l_int32 h, l_uint32 colour) {
    // A rectangle with no width or height gives no box, so nothing is drawn for it.
    Box *box = boxCreateValid(x, y, w, h);
    if (box != nullptr) {
        pixSetInRectArbitrary(picture, box, colour);
        boxDestroy(&box);
    }
}

// Each character indexes kDigitGlyphs directly, so digits may hold only '0' to '9'; DrawOverlay
// passes std::to_string of a positive number. A glyph cell becomes a square of scale by scale
// pixels.
void DrawNumber(Pix *picture, l_int32 x, l_int32 y, l_int32 scale, const std::string &digits,
                l_uint32 ground, l_uint32 ink) {
    // Five glyph columns and one blank column: at scale 3 each digit starts 18 pixels after the
    // one before.
    const l_int32 advance = 6 * scale;
    const l_int32 count = static_cast<l_int32>(digits.size());
    // The ground goes down first, or it would cover the digits. Its margin is two cells on each
    // side: 2 + 7 + 2 rows make 11, and the last digit's blank column supplies one cell on the
    // right. "12" at scale 3 gets 2 * 18 + 9 = 45 by 33 pixels.
    FillRect(picture, x, y, count * advance + 3 * scale, 11 * scale, ground);
    for (l_int32 i = 0; i < count; ++i) {
        const auto &glyph = kDigitGlyphs[static_cast<std::size_t>(digits[static_cast<std::size_t>(i)] - '0')];
        for (l_int32 row = 0; row < 7; ++row) {
            for (l_int32 column = 0; column < 5; ++column) {
                if (glyph[static_cast<std::size_t>(row)][column] == '1') {
                    FillRect(picture, x + 2 * scale + i * advance + column * scale,
                             y + 2 * scale + row * scale, scale, scale, ink);
                }
            }
        }
    }
}

}  // namespace

Pix *DrawOverlay(Pix *page, const std::vector<RegionRect> &blocks) {
    // The conversion yields a separate image even for a 32-bpp page, so the drawing never touches
    // the caller's page.
    PixHandle picture(pixConvertTo32(page));
    if (!picture) {
        return nullptr;
    }
    const l_int32 shorterSide = std::min(pixGetWidth(page), pixGetHeight(page));
    // Keeps labels readable on large scans: a shorter side of 2480 pixels gives 2480 / 200 = 12,
    // while anything below 800 stays at 3.
    const l_int32 scale = std::max(3, shorterSide / 200);
    const l_int32 line = std::max(3, scale);
    l_uint32 white = 0;
    composeRGBPixel(255, 255, 255, &white);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const RegionRect &block = blocks[i];
        const auto &rgb = kColours[i % kColours.size()];
        l_uint32 colour = 0;
        composeRGBPixel(rgb[0], rgb[1], rgb[2], &colour);
        // right and bottom are taken as one past the block's last pixel. With left 10, right 50
        // and a line of 3, w is 40 and the right edge covers columns 47 to 49, so the outline
        // stays inside the block.
        const l_int32 w = block.right - block.left;
        const l_int32 h = block.bottom - block.top;
        Pix *target = picture.get();
        FillRect(target, block.left, block.top, w, line, colour);
        FillRect(target, block.left, block.bottom - line, w, line, colour);
        FillRect(target, block.left, block.top, line, h, colour);
        FillRect(target, block.right - line, block.top, line, h, colour);
        // The label sits just inside the top left corner, on the outline's own colour. Blocks are
        // painted in order, so where two overlap the later one lies on top.
        DrawNumber(target, block.left + line, block.top + line, scale, std::to_string(i + 1),
                   colour, white);
    }
    return picture.release();
}

}  // namespace reverse_video
