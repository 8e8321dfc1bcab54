// SPDX-License-Identifier: BSD-2-Clause
// page_generator.cpp - draws the benchmark pages (see page_generator.h).
#include "page_generator.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "support/scan_marks.h"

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

using scan_marks::Overlaps;
using scan_marks::Random;
using scan_marks::Rect;

scan_marks::Canvas CanvasOf(BenchPage &page) {
    return scan_marks::Canvas{page.rows.data(), page.width, page.height};
}

// Sets (ink) or clears (paper) the inclusive rectangle, clipped to the page.
void Fill(BenchPage &page, Rect r, bool ink) { scan_marks::FillRect(CanvasOf(page), r, ink); }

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

// How the dark grounds of a page's blocks are laid: solid, or as a scan
// shows them, speckled and with a ragged rim (scaled by k).
struct Grounds {
    bool scanned;
    int32_t k;
    uint32_t seed;
};

void DrawGround(BenchPage &page, Rect r, Grounds &grounds) {
    if (!grounds.scanned) {
        Fill(page, r, true);
        return;
    }
    const int32_t k = grounds.k;
    const scan_marks::RaggedGround ground{2 * k, 3, 24 * k, 2 * k};
    scan_marks::DrawRaggedGround(CanvasOf(page), r, ground, grounds.seed++);
}

// A dark block with white text set inside it, margin pixels from its edges.
void DrawReverseBlock(BenchPage &page, Rect block, int32_t margin, int32_t cell, int32_t pitch,
                      Grounds &grounds, Random &random) {
    DrawGround(page, block, grounds);
    SetText(page, {block.x0 + margin, block.y0 + margin, block.x1 - margin, block.y1 - margin},
            cell, pitch, false, {}, random);
    ++page.blocksDrawn;
}

// The clean text pages and those with blocks, solid or scanned: body text
// in block letters, and for blocks a title banner, a sidebar and three
// table headers over ruled tables; a scanned page has a pull quote too.
void DrawBlockLetterPage(BenchPage &page, PageKind kind, int32_t k, Random &random) {
    const int32_t margin = 300 * k;
    const int32_t cell = 4 * k;       // text strokes: 4 pixels at 300 dpi
    const int32_t linePitch = 50 * k; // 12-point lines
    Rect body{margin, 560 * k, page.width - margin, page.height - margin};
    Grounds grounds{kind == PageKind::kSpeckled, k, 7};
    // White specks within ten pixels of both the rim and the lettering
    // would cut through the ink between them in the working mask, so the
    // scanned blocks keep their lettering farther in.
    const int32_t inset = grounds.scanned ? 36 * k : 20 * k;
    const int32_t headerRows = grounds.scanned ? 104 * k : 64 * k;

    std::vector<Rect> blocks;
    if (kind == PageKind::kBlocks || kind == PageKind::kSpeckled) {
        // The title banner across the whole width, in large white letters.
        const Rect banner{0, 200 * k, page.width - 1, 499 * k};
        DrawGround(page, banner, grounds);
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
        DrawReverseBlock(page, sidebar, inset, cell, linePitch, grounds, random);
        // Body text keeps clear of it.
        body.x1 = sidebar.x0 - 40 * k;

        // Three tables: a header of white column titles over a ruled body.
        for (const int32_t top : {1200 * k, 2000 * k, 2800 * k}) {
            const Rect header{margin, top, page.width - 520 * k, top + headerRows - 1};
            DrawReverseBlock(page, header, inset - 2 * k, cell, linePitch, grounds, random);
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
    if (kind == PageKind::kSpeckled) {
        // A pull quote between the second and third tables.
        const Rect quote{margin + 200 * k, 2440 * k, margin + 1100 * k, 2719 * k};
        DrawReverseBlock(page, quote, inset, cell, linePitch, grounds, random);
        blocks.push_back({quote.x0 - 30 * k, quote.y0 - 30 * k, quote.x1 + 30 * k,
                          quote.y1 + 30 * k});
    }
    SetText(page, body, cell, linePitch, true, blocks, random);
}

// The pages of curved letters: a magazine page with photos and a pull
// quote, a plain page of two columns, and one with a scanner's border.
void DrawCurvedLetterPage(BenchPage &page, PageKind kind, int32_t k) {
    const scan_marks::Canvas canvas = CanvasOf(page);
    const scan_marks::TextFace body = scan_marks::MakeTextFace(42 * k, 4 * k);
    const scan_marks::TextFace headline = scan_marks::MakeTextFace(150 * k, 20 * k);
    const int32_t linePitch = 52 * k;
    const int32_t margin = 180 * k;
    const int32_t gutter = 80 * k;
    const int32_t columnWidth = (page.width - 2 * margin - gutter) / 2;
    const Rect left{margin, 620 * k, margin + columnWidth - 1, page.height - margin};
    const Rect right{left.x1 + gutter + 1, left.y0, page.width - margin, left.y1};
    Random random(static_cast<uint32_t>(static_cast<int>(kind) * 1000 + k));

    if (kind != PageKind::kBorder) {
        // The headline: two words of bold letters, with strokes thicker than
        // the closing's 10 pixels.
        int32_t x = margin;
        for (const int32_t letters : {5, 7})
            x = scan_marks::SetCurvedWord(canvas, x, 250 * k, headline, letters, true, random) +
                headline.em / 3;
    }
    std::vector<Rect> avoid;
    if (kind == PageKind::kHalftone) {
        const Rect photo{margin, left.y0, margin + 1500 * k, left.y0 + 1100 * k};
        scan_marks::DrawHalftonePhoto(canvas, photo, scan_marks::Screen::kOrderedDots, 6 * k, 11);
        const Rect small{right.x0 + 200 * k, 2300 * k, right.x1, 2900 * k};
        scan_marks::DrawHalftonePhoto(canvas, small, scan_marks::Screen::kErrorDiffusion, 0, 12);
        const Rect quote{margin + 100 * k, 2100 * k, left.x1 - 60 * k, 2499 * k};
        const scan_marks::RaggedGround ground{1 * k, 2, 30 * k, 1 * k};
        scan_marks::DrawRaggedGround(canvas, quote, ground, 13);
        scan_marks::SetCurvedText(canvas,
                                  {quote.x0 + 40 * k, quote.y0 + 40 * k, quote.x1 - 40 * k,
                                   quote.y1 - 40 * k},
                                  body, linePitch, false, {}, 14);
        ++page.blocksDrawn;
        for (const Rect &r : {photo, small, quote})
            avoid.push_back({r.x0 - 30 * k, r.y0 - 30 * k, r.x1 + 30 * k, r.y1 + 30 * k});
    }
    if (kind == PageKind::kBorder)
        scan_marks::DrawScanBorder(canvas, scan_marks::Edge::kLeft, 70 * k, 24 * k, 15);
    const Rect top{left.x0, kind == PageKind::kBorder ? margin : left.y0, left.x1, left.y1};
    scan_marks::SetCurvedText(canvas, top, body, linePitch, true, avoid, 16);
    scan_marks::SetCurvedText(canvas, {right.x0, top.y0, right.x1, right.y1}, body, linePitch, true,
                              avoid, 17);
}

}  // namespace

const char *KindName(PageKind kind) {
    switch (kind) {
    case PageKind::kBlank: return "blank";
    case PageKind::kText: return "text";
    case PageKind::kBlocks: return "blocks";
    case PageKind::kSpeckled: return "speckled";
    case PageKind::kHalftone: return "halftone";
    case PageKind::kCurved: return "curved";
    case PageKind::kBorder: return "border";
    }
    return "?";
}

BenchPage MakePage(PageKind kind, int32_t dpi) {
    const int32_t k = dpi / 300;  // every length below is for 300 dpi
    BenchPage page;
    page.name = std::to_string(dpi) + "dpi/" + KindName(kind);
    page.width = 2480 * k;
    page.height = 3508 * k;
    page.rowBytes = (page.width + 7) / 8;
    page.bytes.assign(static_cast<size_t>(page.rowBytes) * static_cast<size_t>(page.height), 0);
    for (int32_t y = 0; y < page.height; ++y)
        page.rows.push_back(page.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(page.rowBytes));
    if (kind == PageKind::kBlank) return page;

    if (kind == PageKind::kText || kind == PageKind::kBlocks || kind == PageKind::kSpeckled) {
        Random random(static_cast<uint32_t>(dpi));
        DrawBlockLetterPage(page, kind, k, random);
    } else {
        DrawCurvedLetterPage(page, kind, k);
    }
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
