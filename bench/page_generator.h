// SPDX-License-Identifier: BSD-2-Clause
// page_generator.h - synthetic A4 pages for the benchmarks.
//
// Pages are drawn at 300 or 600 dpi (2480 x 3508 or 4960 x 7016 pixels),
// with everything scaled from the 300-dpi design. Three kinds are clean,
// as a page drawn by a program is:
//  - blank: all paper;
//  - text: 10-point-sized block letters made of squares (strokes of 4
//    pixels at 300 dpi, 8 at 600, always thinner than the closing's 10)
//    set in lines of words between one-inch margins, about 8 % ink;
//  - blocks: the same text with five reverse-video blocks over it: a
//    title banner across the whole page width with large white letters,
//    three table headers with white column titles over ruled table
//    bodies, and a tall sidebar of white text down the right margin.
// Four are drawn the way scans come out (tests/support/scan_marks.h):
//  - speckled: the blocks page with a sixth block, a pull quote, and every
//    dark ground carrying white specks and a ragged rim;
//  - halftone: a magazine page: a bold headline, a photo in round dots on
//    a turned grid and a smaller one in error-diffusion dots, columns of
//    text in curved, proportional letters and one dark pull-quote block;
//  - curved: a bold headline over two columns of curved text;
//  - border: two columns of curved text beside the dark band that a
//    scanner leaves along the page's left edge.
// A page is one buffer of rows of RowBytes bytes each, with a row table
// into it, as a caller would hand it over.
#ifndef REVERSE_BENCH_PAGE_GENERATOR_H
#define REVERSE_BENCH_PAGE_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

namespace reverse_bench {

enum class PageKind { kBlank, kText, kBlocks, kSpeckled, kHalftone, kCurved, kBorder };

inline constexpr PageKind kPageKinds[] = {PageKind::kBlank,    PageKind::kText,
                                          PageKind::kBlocks,   PageKind::kSpeckled,
                                          PageKind::kHalftone, PageKind::kCurved,
                                          PageKind::kBorder};

// "blank", "text", ...
const char *KindName(PageKind kind);

struct BenchPage {
    std::string name;         // e.g. "300dpi/blocks"
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;   // height * rowBytes, row after row
    std::vector<uint8_t *> rows;  // into bytes
    int32_t blocksDrawn = 0;      // reverse-video blocks drawn on the page
};

// Draws a page; dpi is 300 or 600.
BenchPage MakePage(PageKind kind, int32_t dpi);

// A fresh copy whose row table points into its own bytes.
BenchPage CopyPage(const BenchPage &page);

}  // namespace reverse_bench

#endif
