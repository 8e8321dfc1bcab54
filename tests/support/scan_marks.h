// SPDX-License-Identifier: BSD-2-Clause
// scan_marks.h - marks that real scans carry, drawn on a caller's row
// table: dark grounds with white specks and ragged rims, halftone photos
// (ordered or error-diffusion dots), text in curved, proportional letter
// shapes and a dark border along a page edge.
//
// The benchmark pages, the differential tests' pages and the fuzzer's
// drawing program all draw them here, so that every page kind timed is
// also one that the library is held to its reference on. Everything is
// drawn from a seed: the same call draws the same pixels on every run and
// every machine (no floating-point function whose result may differ
// between libraries is used). Every write is clipped to the page.
#ifndef REVERSE_TESTS_SUPPORT_SCAN_MARKS_H
#define REVERSE_TESTS_SUPPORT_SCAN_MARKS_H

#include <cstdint>
#include <vector>

namespace scan_marks {

// The page to draw on: a set bit is ink, pixel x of row y is bit
// 0x80 >> (x % 8) of byte x / 8.
struct Canvas {
    uint8_t *const *rows;
    int32_t width;
    int32_t height;
};

// An inclusive rectangle: columns x0..x1, rows y0..y1.
struct Rect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// A small deterministic source.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    // A value in 0..limit - 1 (0 when limit is 1 or less).
    int32_t Below(int32_t limit) {
        state_ = state_ * 1664525u + 1013904223u;
        return limit <= 1 ? 0 : static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(limit));
    }
    bool Chance(int32_t percent) { return Below(100) < percent; }

private:
    uint32_t state_;
};

// True when the rectangles share a pixel.
bool Overlaps(const Rect &a, const Rect &b);

void PutPixel(const Canvas &canvas, int32_t x, int32_t y, bool ink);
void FillRect(const Canvas &canvas, Rect r, bool ink);

// A dark ground over r with a ragged rim: along each side the edge wanders
// inward by 0 to rimReach pixels, moving by one pixel from one line to the
// next with the given chance; and white specks of 1 to speckSize pixels a
// side on the ground, one for every specksApart x specksApart pixels of it.
struct RaggedGround {
    int32_t rimReach;
    int32_t rimStepPercent;
    int32_t specksApart;  // 0: no specks
    int32_t speckSize;
};
void DrawRaggedGround(const Canvas &canvas, Rect r, const RaggedGround &ground, uint32_t seed);

// Specks of ink (or paper) of 1 to size pixels a side scattered over r,
// count of them.
void DrawSpecks(const Canvas &canvas, Rect r, int32_t count, int32_t size, bool ink,
                uint32_t seed);

// A photo printed in halftone over r: a smooth picture of light and dark
// shapes (darkest near its middle, lighter towards its rim), screened
// either with round dots on a grid turned by 45 degrees, dotPitch pixels
// apart, or by error diffusion (single pixels, dotPitch unused).
enum class Screen { kOrderedDots, kErrorDiffusion };
void DrawHalftonePhoto(const Canvas &canvas, Rect r, Screen screen, int32_t dotPitch,
                       uint32_t seed);

// A typeface of curved, proportional letter shapes (bowls, arches, hooks,
// diagonals and stems) at one size: em pixels from ascender to baseline,
// strokes `stroke` pixels thick. Each letter is drawn once into a small
// bitmap of its own.
struct Letter {
    int32_t width;    // of its bitmap, in pixels
    int32_t advance;  // to the next letter's origin
    std::vector<uint8_t> ink;  // width x rows, one byte a pixel
};
struct TextFace {
    int32_t em;
    int32_t rows;  // of every letter's bitmap: ascender to descender
    std::vector<Letter> letters;
};
TextFace MakeTextFace(int32_t em, int32_t stroke);

// Lines of words of 1 to 10 letters set in r, one line every linePitch
// pixels from r's top, with ragged line ends and paragraphs; letters are
// ink (or paper, for white text on a dark ground). Lines that would cross
// one of the rectangles in avoid are left out.
void SetCurvedText(const Canvas &canvas, Rect r, const TextFace &face, int32_t linePitch,
                   bool ink, const std::vector<Rect> &avoid, uint32_t seed);

// One line of `letters` letters with its top-left corner at (x, y);
// returns the x after it.
int32_t SetCurvedWord(const Canvas &canvas, int32_t x, int32_t y, const TextFace &face,
                      int32_t letters, bool ink, Random &random);

// The dark band that a scanner leaves along one edge of the page where
// the sheet did not cover the glass: solid ink from the edge inward,
// meanWidth pixels on average, its inner edge wandering by up to wander
// pixels, with a few white specks and a fringe of ink specks.
enum class Edge { kLeft, kTop, kRight, kBottom };
void DrawScanBorder(const Canvas &canvas, Edge edge, int32_t meanWidth, int32_t wander,
                    uint32_t seed);

}  // namespace scan_marks

#endif
