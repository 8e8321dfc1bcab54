// SPDX-License-Identifier: BSD-2-Clause
// driver_pages.h - pages with reverse-video blocks for whole-call tests,
// the rewrite that a rectangular block must receive, and a wrapper that
// runs ReverseVideo with guard entries around the caller's output array.
//
// Header-only and built on the public header alone, so that both the
// white-box driver tests and the black-box tests through the shared
// library can use it.
//
// A block is a solid ink rectangle with light letters inside. The letters
// are 7 x 9 cells of 2-pixel paper strokes, kept 12 pixels from the
// block's edges and 10 ink pixels from each other: the ink between them is
// thick enough to stay in the working mask, so the only long outline the
// block leaves there is its own rectangular rim, and the letters give it
// roughly 5 to 15 % paper. Text, thin rules and decoys (solid ink without
// letters, an open frame, a block too small, a flat bar) are drawn away
// from the blocks; each of them must leave the page unchanged.
#ifndef REVERSE_TESTS_SUPPORT_DRIVER_PAGES_H
#define REVERSE_TESTS_SUPPORT_DRIVER_PAGES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reverse.h"
#include "support/test_bitmap.h"

namespace reverse_test {

// An inclusive rectangle: columns x0..x1, rows y0..y1.
struct Box {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// A reported rectangle as a comparable, printable value.
using RectTuple = std::array<int32_t, 4>;

inline RectTuple ToTuple(const RegionRect &r) { return {r.left, r.top, r.right, r.bottom}; }

// The rectangle a block with this box is reported as.
inline RectTuple ReportedRect(const Box &b) { return {b.x0, b.y0, b.x1 + 1, b.y1 + 1}; }

// ---------------------------------------------------------------------
// Drawing

// 7 x 9 glyphs of 2-pixel strokes; '#' marks a stroke pixel.
inline const std::vector<std::array<const char *, 9>> &Glyphs() {
    static const std::vector<std::array<const char *, 9>> glyphs = {
        {"#######", "#######", "##...##", "##...##", "##...##", "##...##", "##...##",
         "#######", "#######"},  // O
        {"##...##", "##...##", "##...##", "#######", "#######", "##...##", "##...##",
         "##...##", "##...##"},  // H
        {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
         "#######", "#######"},  // U
        {"#######", "#######", "##.....", "##.....", "######.", "##.....", "##.....",
         "#######", "#######"},  // E
        {"#######", "#######", "##...##", "##...##", "#######", "##...##", "##...##",
         "##...##", "##...##"},  // A
    };
    return glyphs;
}

inline constexpr int32_t kGlyphWidth = 7;
inline constexpr int32_t kGlyphHeight = 9;

inline void DrawGlyph(TestBitmap &page, int32_t x, int32_t y, size_t glyph, bool ink) {
    const auto &rows = Glyphs()[glyph % Glyphs().size()];
    for (int32_t dy = 0; dy < kGlyphHeight; ++dy)
        for (int32_t dx = 0; dx < kGlyphWidth; ++dx)
            if (rows[static_cast<size_t>(dy)][dx] == '#') page.Put(x + dx, y + dy, ink);
}

inline bool Overlaps(const Box &a, const Box &b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Light letters on a solid ink rectangle. Letter cells that would come
// within 12 pixels of keepOut (when given) are left out, so that a bay cut
// there afterwards stays clear of them.
inline void DrawReverseBlock(TestBitmap &page, const Box &b, uint32_t seed = 0,
                             const Box *keepOut = nullptr) {
    constexpr int32_t kMargin = 12;
    constexpr int32_t kPitchX = kGlyphWidth + 10;
    constexpr int32_t kPitchY = kGlyphHeight + 10;
    page.Fill(b.x0, b.y0, b.x1, b.y1, true);
    size_t glyph = seed;
    for (int32_t y = b.y0 + kMargin; y + kGlyphHeight - 1 <= b.y1 - kMargin; y += kPitchY) {
        for (int32_t x = b.x0 + kMargin; x + kGlyphWidth - 1 <= b.x1 - kMargin; x += kPitchX) {
            const Box cell{x - kMargin, y - kMargin, x + kGlyphWidth - 1 + kMargin,
                           y + kGlyphHeight - 1 + kMargin};
            ++glyph;
            if (keepOut != nullptr && Overlaps(cell, *keepOut)) continue;
            DrawGlyph(page, x, y, glyph, false);
        }
    }
}

// A line of ink text: glyphs 7 pixels wide with 3 pixels between them, so
// every stroke is thinner than 10 pixels along a row.
inline void DrawText(TestBitmap &page, int32_t x, int32_t y, int32_t glyphs, uint32_t seed = 0) {
    for (int32_t i = 0; i < glyphs; ++i)
        DrawGlyph(page, x + i * (kGlyphWidth + 3), y, seed + static_cast<uint32_t>(i), true);
}

// A solid ink rectangle with a paper hole, leaving a frame of the given
// thickness.
inline void DrawOpenFrame(TestBitmap &page, const Box &b, int32_t thickness) {
    page.Fill(b.x0, b.y0, b.x1, b.y1, true);
    page.Fill(b.x0 + thickness, b.y0 + thickness, b.x1 - thickness, b.y1 - thickness, false);
}

// The page turned about its main diagonal: pixel (x, y) goes to (y, x).
inline TestBitmap Transposed(const TestBitmap &page) {
    TestBitmap turned(page.height(), page.width(), false);
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x) turned.Put(y, x, page.Get(x, y));
    return turned;
}

inline Box Transposed(const Box &b) { return {b.y0, b.x0, b.y1, b.x1}; }

// ---------------------------------------------------------------------
// Expected results

// The paper share that the ink-density test measures for a box: paper
// pixels in rows y0..y1 and columns x0..x1 - 1, against the bounds 4 % and
// 40 % of (x1 - x0) * (y1 - y0). Used to check that a test page is built
// as intended.
inline bool PaperShareAccepted(const TestBitmap &page, const Box &b) {
    int64_t paper = 0;
    for (int32_t y = b.y0; y <= b.y1; ++y)
        for (int32_t x = b.x0; x < b.x1; ++x)
            if (!page.Get(x, y)) ++paper;
    const int64_t area = static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
    return paper >= 4 * area / 100 && paper <= 40 * area / 100;
}

// The rewrite of a block whose traced outline puts, in every line of its
// box along the scanning axis, the span from one end of the box to the
// other (a rectangular rim): by columns when wider than tall, else by rows.
// Each span is flipped, the pixel beyond each end becomes paper, and the
// eleven lines at each end (ten inside, one outside) are made paper over
// the span.
inline void ApplyBlockRewrite(TestBitmap &page, const Box &b) {
    const int32_t w = page.width();
    const int32_t h = page.height();
    auto flip = [&](int32_t x, int32_t y) { page.Put(x, y, !page.Get(x, y)); };
    if (b.x1 - b.x0 > b.y1 - b.y0) {
        for (int32_t x = b.x0; x <= b.x1; ++x) {
            if (b.y0 > 0) page.Put(x, b.y0 - 1, false);
            if (b.y1 < h - 1) page.Put(x, b.y1 + 1, false);
            for (int32_t y = b.y0; y <= b.y1; ++y) flip(x, y);
        }
        for (int32_t k = b.x0 - 1; k <= b.x0 + 9; ++k)
            if (k >= 0) page.Fill(k, b.y0, k, b.y1, false);
        for (int32_t k = b.x1 - 9; k <= b.x1 + 1; ++k)
            if (k < w) page.Fill(k, b.y0, k, b.y1, false);
    } else {
        for (int32_t y = b.y0; y <= b.y1; ++y) {
            if (b.x0 > 0) page.Put(b.x0 - 1, y, false);
            if (b.x1 < w - 1) page.Put(b.x1 + 1, y, false);
            for (int32_t x = b.x0; x <= b.x1; ++x) flip(x, y);
        }
        for (int32_t k = b.y0 - 1; k <= b.y0 + 9; ++k)
            if (k >= 0) page.Fill(b.x0, k, b.x1, k, false);
        for (int32_t k = b.y1 - 9; k <= b.y1 + 1; ++k)
            if (k < h) page.Fill(b.x0, k, b.x1, k, false);
    }
}

// The original page with the first count blocks rewritten.
inline TestBitmap ExpectedPage(const TestBitmap &original, const std::vector<Box> &blocks,
                               size_t count) {
    TestBitmap expected = original;
    for (size_t i = 0; i < count && i < blocks.size(); ++i) ApplyBlockRewrite(expected, blocks[i]);
    return expected;
}

inline std::vector<RectTuple> ReportedRects(const std::vector<Box> &blocks, size_t count) {
    std::vector<RectTuple> rects;
    for (size_t i = 0; i < count && i < blocks.size(); ++i) rects.push_back(ReportedRect(blocks[i]));
    return rects;
}

// ---------------------------------------------------------------------
// Scenes

// A page and its accepted blocks, in the order the call finds them (by
// top row, then by left column).
struct Scene {
    TestBitmap page;
    std::vector<Box> blocks;
};

inline void SortFoundOrder(std::vector<Box> &blocks) {
    std::sort(blocks.begin(), blocks.end(), [](const Box &a, const Box &b) {
        return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
    });
}

// 900 x 700: five blocks (wide, tall, square, small square, long), three
// decoys that reach the later tests (solid ink, open frame, small block),
// a flat bar, text lines and thin rules.
inline Scene MultiBlockScene() {
    Scene scene{TestBitmap(900, 700, false), {}};
    TestBitmap &p = scene.page;
    scene.blocks = {
        {40, 30, 339, 129},   // 300 x 100, by columns
        {420, 40, 559, 219},  // 140 x 180, by rows
        {620, 60, 859, 299},  // 240 x 240 square, by rows
        {60, 330, 189, 459},  // 130 x 130 square
        {300, 520, 799, 659}, // 500 x 140, by columns
    };
    uint32_t seed = 1;
    for (const Box &b : scene.blocks) DrawReverseBlock(p, b, seed++);
    p.Fill(240, 330, 449, 419, true);                 // solid ink: no paper inside
    DrawOpenFrame(p, {500, 330, 719, 479}, 14);       // mostly paper inside
    DrawReverseBlock(p, {60, 520, 159, 619}, 9);      // 100 x 100: too small
    p.Fill(760, 330, 879, 349, true);                 // 120 x 20 bar: not a frame
    DrawText(p, 40, 150, 28, 3);
    DrawText(p, 40, 300, 30, 4);
    DrawText(p, 240, 440, 20, 5);
    DrawText(p, 600, 500, 25, 6);
    p.Fill(40, 680, 860, 682, true);                  // horizontal rule, 3 thick
    p.Fill(240, 470, 242, 600, true);                 // vertical rule, 3 thick
    SortFoundOrder(scene.blocks);
    return scene;
}

// A page of text, rules and decoys without any block to rewrite.
inline TestBitmap ClutterPage(int32_t width, int32_t height) {
    TestBitmap p(width, height, false);
    if (width >= 400 && height >= 250) {
        p.Fill(20, 20, 219, 99, true);                // solid ink
        DrawOpenFrame(p, {240, 20, 379, 159}, 12);    // open frame
        DrawReverseBlock(p, {20, 120, 119, 219}, 2);  // too small
        p.Fill(140, 180, 379, 199, true);             // flat bar
    }
    const int32_t glyphs = (width - 10) / 10;
    if (height >= 15) DrawText(p, 5, 5, glyphs, 7);
    if (height >= 235) DrawText(p, 5, 225, glyphs, 8);
    if (height >= 245 && width > 20) p.Fill(10, 240, width - 10, 241, true);
    return p;
}

// ---------------------------------------------------------------------
// Calling

inline constexpr int32_t kPresetCount = -12345;
inline constexpr RegionRect kSentinelRect{-101, -102, -103, -104};
// Entries of the output array that a call is given room for; a larger
// maxRegions is still passed to the call, which writes one entry per
// block it reports and no more.
inline constexpr int32_t kMaxRoom = 64;

inline bool IsSentinel(const RegionRect &r) {
    return std::memcmp(&r, &kSentinelRect, sizeof r) == 0;
}

struct CallSetup {
    int32_t width;
    int32_t height;
    unsigned char **rows;
    int32_t maxRegions;
    int32_t presetCount = kPresetCount;
};

struct CallOutcome {
    int result = -1;
    int32_t regionCount = 0;
    // The first regionCount entries of the output array.
    std::vector<RectTuple> rects;
    // Every entry of the output array at or beyond regionCount, and the
    // guard entries before and after it, still hold the sentinel.
    bool otherEntriesIntact = false;
    // Every byte of the record other than regionCount is as it was.
    bool recordIntact = false;
};

inline CallOutcome CallReverseVideo(const CallSetup &setup) {
    const int32_t room = std::clamp(setup.maxRegions, 0, kMaxRoom);
    std::vector<RegionRect> storage(static_cast<size_t>(room) + 2, kSentinelRect);

    ReverseVideoPage record;
    std::memset(&record, 0, sizeof record);
    record.width = setup.width;
    record.height = setup.height;
    std::memset(record.reserved1, 0x5A, sizeof record.reserved1);
    record.rows = setup.rows;
    std::memset(record.reserved2, 0xC3, sizeof record.reserved2);
    record.maxRegions = setup.maxRegions;
    record.regionCount = setup.presetCount;
    record.regions = storage.data() + 1;

    unsigned char before[sizeof record];
    std::memcpy(before, &record, sizeof record);

    CallOutcome outcome;
    outcome.result = ReverseVideo(&record);
    outcome.regionCount = record.regionCount;

    unsigned char after[sizeof record];
    std::memcpy(after, &record, sizeof record);
    const size_t countAt = offsetof(ReverseVideoPage, regionCount);
    outcome.recordIntact =
        std::memcmp(before, after, countAt) == 0 &&
        std::memcmp(before + countAt + 4, after + countAt + 4, sizeof record - countAt - 4) == 0;

    const int32_t written = std::clamp(record.regionCount, 0, room);
    for (int32_t i = 0; i < written; ++i)
        outcome.rects.push_back(ToTuple(storage[static_cast<size_t>(i) + 1]));
    outcome.otherEntriesIntact = IsSentinel(storage.front());
    for (size_t i = static_cast<size_t>(written) + 1; i < storage.size(); ++i)
        outcome.otherEntriesIntact = outcome.otherEntriesIntact && IsSentinel(storage[i]);
    return outcome;
}

inline CallOutcome CallReverseVideo(TestBitmap &page, int32_t maxRegions,
                                    int32_t presetCount = kPresetCount) {
    return CallReverseVideo({page.width(), page.height(), page.rows(), maxRegions, presetCount});
}

}  // namespace reverse_test

#endif
