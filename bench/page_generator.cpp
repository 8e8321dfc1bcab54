// SPDX-License-Identifier: BSD-2-Clause
// page_generator.cpp - draws the benchmark pages (see page_generator.h).
#include "page_generator.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace reverse_bench {

namespace {

// 5 x 7 letter shapes; each cell is drawn as a square of the stroke width.
constexpr std::array<std::array<const char *, 7>, 16> kGlyphs = {{
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".####", "#....", "#....", "#....", "#....", "#....", ".####"},  // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
}};
constexpr int32_t kGlyphColumns = 5;
constexpr int32_t kGlyphRows = 7;

// A small deterministic source, so that every run draws the same pages.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    int32_t Below(int32_t limit) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(limit));
    }

private:
    uint32_t state_;
};

struct Rect {
    int32_t x0, y0, x1, y1;  // inclusive
};

bool Overlaps(const Rect &a, const Rect &b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Sets (ink) or clears (paper) the inclusive rectangle, clipped to the page.
void Fill(BenchPage &page, Rect r, bool ink) {
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, page.width - 1);
    r.y1 = std::min(r.y1, page.height - 1);
    for (int32_t y = r.y0; y <= r.y1; ++y) {
        uint8_t *row = page.rows[static_cast<size_t>(y)];
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = static_cast<uint8_t>(ink ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        }
    }
}

// Draws glyph g with its top-left corner at (x, y), cells of cell pixels.
void DrawGlyph(BenchPage &page, int32_t x, int32_t y, int32_t cell, int32_t g, bool ink) {
    const auto &shape = kGlyphs[static_cast<size_t>(g) % kGlyphs.size()];
    for (int32_t row = 0; row < kGlyphRows; ++row)
        for (int32_t column = 0; column < kGlyphColumns; ++column)
            if (shape[static_cast<size_t>(row)][column] == '#')
                Fill(page, {x + column * cell, y + row * cell, x + (column + 1) * cell - 1,
                            y + (row + 1) * cell - 1},
                     ink);
}

int32_t GlyphPitch(int32_t cell) { return (kGlyphColumns + 1) * cell; }
int32_t GlyphHeight(int32_t cell) { return kGlyphRows * cell; }

// Sets lines of words of 2 to 9 letters in the area, one line every
// pitch pixels, with ragged line ends, a short last line to every
// paragraph and a blank line between paragraphs. Lines that would meet
// one of the areas in avoid are left out.
void SetText(BenchPage &page, Rect area, int32_t cell, int32_t pitch, bool ink,
             const std::vector<Rect> &avoid, Random &random) {
    const int32_t letter = GlyphPitch(cell);
    int32_t linesLeftInParagraph = 4 + random.Below(8);
    for (int32_t y = area.y0; y + GlyphHeight(cell) - 1 <= area.y1; y += pitch) {
        const Rect line{area.x0, y - cell, area.x1, y + GlyphHeight(cell) + cell};
        if (std::any_of(avoid.begin(), avoid.end(), [&](const Rect &r) { return Overlaps(line, r); }))
            continue;
        if (linesLeftInParagraph-- == 0) {
            linesLeftInParagraph = 4 + random.Below(8);
            continue;
        }
        const int32_t end = linesLeftInParagraph == 0
                                ? area.x0 + (area.x1 - area.x0) * (1 + random.Below(3)) / 4
                                : area.x1;
        int32_t x = area.x0;
        while (true) {
            const int32_t letters = 2 + random.Below(8);
            if (x + letters * letter - cell > end) break;
            for (int32_t i = 0; i < letters; ++i, x += letter)
                DrawGlyph(page, x, y, cell, random.Below(static_cast<int32_t>(kGlyphs.size())), ink);
            x += letter;  // the space between words
        }
    }
}

// An ink block with white text set inside it, margin pixels from its edges.
void DrawReverseBlock(BenchPage &page, Rect block, int32_t margin, int32_t cell, int32_t pitch,
                      Random &random) {
    Fill(page, block, true);
    SetText(page, {block.x0 + margin, block.y0 + margin, block.x1 - margin, block.y1 - margin},
            cell, pitch, false, {}, random);
    ++page.blocksDrawn;
}

}  // namespace

BenchPage MakePage(PageKind kind, int32_t dpi) {
    const int32_t k = dpi / 300;  // every length below is for 300 dpi
    BenchPage page;
    page.name = std::to_string(dpi) + "dpi/" +
                (kind == PageKind::kBlank ? "blank" : kind == PageKind::kText ? "text" : "blocks");
    page.width = 2480 * k;
    page.height = 3508 * k;
    page.rowBytes = (page.width + 7) / 8;
    page.bytes.assign(static_cast<size_t>(page.rowBytes) * static_cast<size_t>(page.height), 0);
    for (int32_t y = 0; y < page.height; ++y)
        page.rows.push_back(page.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(page.rowBytes));
    if (kind == PageKind::kBlank) return page;

    Random random(static_cast<uint32_t>(dpi));
    const int32_t margin = 300 * k;
    const int32_t cell = 4 * k;       // text strokes: 4 pixels at 300 dpi
    const int32_t linePitch = 50 * k; // 12-point lines
    Rect body{margin, 560 * k, page.width - margin, page.height - margin};

    std::vector<Rect> blocks;
    if (kind == PageKind::kBlocks) {
        // The title banner across the whole width, in large white letters.
        const Rect banner{0, 200 * k, page.width - 1, 499 * k};
        Fill(page, banner, true);
        const int32_t titleCell = 14 * k;
        const int32_t titleLetters = 24;
        int32_t x = (page.width - titleLetters * GlyphPitch(titleCell)) / 2;
        const int32_t y = (banner.y0 + banner.y1 - GlyphHeight(titleCell)) / 2;
        for (int32_t i = 0; i < titleLetters; ++i, x += GlyphPitch(titleCell))
            if (i % 7 != 6) DrawGlyph(page, x, y, titleCell, random.Below(16), false);
        ++page.blocksDrawn;
        blocks.push_back(banner);

        // The sidebar down the right margin.
        const Rect sidebar{page.width - 440 * k, 600 * k, page.width - 80 * k, 2400 * k};
        DrawReverseBlock(page, sidebar, 20 * k, cell, linePitch, random);
        // Body text keeps clear of it.
        body.x1 = sidebar.x0 - 40 * k;

        // Three tables: a header of white column titles over a ruled body.
        for (const int32_t top : {1200 * k, 2000 * k, 2800 * k}) {
            const Rect header{margin, top, page.width - 520 * k, top + 64 * k - 1};
            DrawReverseBlock(page, header, 18 * k, cell, linePitch, random);
            const Rect table{margin, top, header.x1, header.y1 + 5 * linePitch};
            for (int32_t row = 1; row <= 5; ++row) {
                const int32_t ruleY = header.y1 + row * linePitch;
                Fill(page, {table.x0, ruleY - 1 * k, table.x1, ruleY}, true);
            }
            for (const int32_t column : {0, 1, 2, 3})
                Fill(page, {table.x0 + column * (table.x1 - table.x0) / 4, header.y1,
                            table.x0 + column * (table.x1 - table.x0) / 4 + 1 * k, table.y1},
                     true);
            SetText(page, {table.x0 + 12 * k, header.y1 + 12 * k, table.x1 - 12 * k, table.y1},
                    cell, linePitch, true, {}, random);
            blocks.push_back({table.x0, table.y0 - 20 * k, table.x1, table.y1 + 20 * k});
        }
    }
    SetText(page, body, cell, linePitch, true, blocks, random);
    return page;
}

BenchPage CopyPage(const BenchPage &page) {
    BenchPage copy = page;
    for (int32_t y = 0; y < copy.height; ++y)
        copy.rows[static_cast<size_t>(y)] =
            copy.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(copy.rowBytes);
    return copy;
}

}  // namespace reverse_bench
