// SPDX-License-Identifier: BSD-2-Clause
// page_decoder.cpp - the drawing program behind DecodePage.
#include "fuzz/page_decoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "support/scan_marks.h"

namespace reverse_fuzz {
namespace {

// Reads the input a byte at a time; past its end every byte is 0.
class ByteSource {
public:
    ByteSource(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return next_ >= size_; }
    uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
    uint32_t Word() {
        const uint32_t low = Byte();
        return low | static_cast<uint32_t>(Byte()) << 8;
    }
    // A value in 0..limit.
    int32_t Upto(int32_t limit) {
        return limit <= 0 ? 0 : static_cast<int32_t>(Word() % static_cast<uint32_t>(limit + 1));
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t next_ = 0;
};

// A small deterministic generator for noise and spare bits.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

private:
    uint32_t state_;
};

// The page being drawn; every write is clipped to the page.
class Canvas {
public:
    explicit Canvas(DecodedPage &page) : page_(page) {}

    int32_t width() const { return page_.width; }
    int32_t height() const { return page_.height; }

    void Put(int32_t x, int32_t y, bool ink) {
        if (x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
        uint8_t &byte = page_.rows[static_cast<size_t>(y)][static_cast<size_t>(x >> 3)];
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        byte = static_cast<uint8_t>(ink ? (byte | bit) : (byte & ~bit));
    }
    void Flip(int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
        uint8_t &byte = page_.rows[static_cast<size_t>(y)][static_cast<size_t>(x >> 3)];
        byte = static_cast<uint8_t>(byte ^ (0x80u >> (x & 7)));
    }
    // The inclusive rectangle x0..x1, y0..y1.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ink) {
        const int32_t left = std::max(x0, 0);
        const int32_t right = std::min(x1, page_.width - 1);
        for (int32_t y = std::max(y0, 0); y <= y1 && y < page_.height; ++y)
            for (int32_t x = left; x <= right; ++x) Put(x, y, ink);
    }

private:
    DecodedPage &page_;
};

// A rectangle read from the input: its corner anywhere on the page, its
// sides 1 to 511 pixels (so blocks of 122 and more, and ones that run off
// the page, are common).
struct Rect {
    int32_t x0, y0, x1, y1;
};

Rect ReadRect(ByteSource &in, const Canvas &canvas) {
    const int32_t x = in.Upto(canvas.width() - 1);
    const int32_t y = in.Upto(canvas.height() - 1);
    const int32_t w = 1 + 2 * in.Byte() + (in.Byte() & 1);
    const int32_t h = 1 + 2 * in.Byte() + (in.Byte() & 1);
    return {x, y, x + w - 1, y + h - 1};
}

// A solid ink rectangle with a grid of paper holes inside, away from its
// rim: the shape of a reverse-video block. Hole size, pitch and margin
// vary, so the paper share ranges well below 4 % to well above 40 %.
void DrawBlock(ByteSource &in, Canvas &canvas) {
    const Rect r = ReadRect(in, canvas);
    const uint8_t holes = in.Byte();
    const uint8_t pitch = in.Byte();
    const uint8_t margin = in.Byte();
    const int32_t holeWidth = 1 + holes % 8;
    const int32_t holeHeight = 1 + (holes / 8) % 8;
    const int32_t pitchX = holeWidth + 2 + pitch % 16;
    const int32_t pitchY = holeHeight + 2 + (pitch / 16) % 16;
    const int32_t inset = 2 + margin % 16;
    canvas.Fill(r.x0, r.y0, r.x1, r.y1, true);
    for (int32_t y = r.y0 + inset; y + holeHeight - 1 <= r.y1 - inset; y += pitchY)
        for (int32_t x = r.x0 + inset; x + holeWidth - 1 <= r.x1 - inset; x += pitchX)
            canvas.Fill(x, y, x + holeWidth - 1, y + holeHeight - 1, false);
}

// An ink rectangle with a paper hole: a frame of the given thickness.
void DrawFrame(ByteSource &in, Canvas &canvas) {
    const Rect r = ReadRect(in, canvas);
    const int32_t thickness = 1 + in.Byte() % 40;
    canvas.Fill(r.x0, r.y0, r.x1, r.y1, true);
    canvas.Fill(r.x0 + thickness, r.y0 + thickness, r.x1 - thickness, r.y1 - thickness, false);
}

// A filled ellipse of ink or paper.
void DrawBlob(ByteSource &in, Canvas &canvas) {
    const int32_t cx = in.Upto(canvas.width() - 1);
    const int32_t cy = in.Upto(canvas.height() - 1);
    const int64_t rx = 1 + in.Byte();
    const int64_t ry = 1 + in.Byte();
    const bool ink = (in.Byte() & 1) == 0;
    for (int64_t dy = -ry; dy <= ry; ++dy)
        for (int64_t dx = -rx; dx <= rx; ++dx)
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                canvas.Put(cx + static_cast<int32_t>(dx), cy + static_cast<int32_t>(dy), ink);
}

// Pixels set, cleared or flipped at random inside a rectangle.
void DrawNoise(ByteSource &in, Canvas &canvas) {
    const Rect r = ReadRect(in, canvas);
    const uint32_t density = in.Byte();
    const uint8_t mode = in.Byte() % 3;
    Lcg random(in.Word());
    for (int32_t y = r.y0; y <= r.y1 && y < canvas.height(); ++y)
        for (int32_t x = r.x0; x <= r.x1 && x < canvas.width(); ++x) {
            if ((random.Next() & 0xFFu) >= density) continue;
            if (mode == 2)
                canvas.Flip(x, y);
            else
                canvas.Put(x, y, mode == 0);
        }
}

// Raw input bytes copied into the rows from a chosen row and byte on,
// spilling over into the following rows.
void DrawRaw(ByteSource &in, DecodedPage &page) {
    const int32_t rowBytes = PageRowBytes(page.width);
    int32_t y = in.Upto(page.height - 1);
    int32_t i = in.Upto(rowBytes - 1);
    const int32_t length = in.Byte();
    for (int32_t k = 0; k < length && !in.AtEnd(); ++k) {
        const uint8_t value = in.Byte();
        if (rowBytes == 0 || page.height == 0) continue;
        page.rows[static_cast<size_t>(y)][static_cast<size_t>(i)] = value;
        if (++i == rowBytes) {
            i = 0;
            y = (y + 1) % page.height;
        }
    }
}

// A horizontal or vertical rule, 1 to 16 pixels thick: strokes around the
// 10-pixel closing threshold.
void DrawRule(ByteSource &in, Canvas &canvas) {
    const uint8_t shape = in.Byte();
    const int32_t thickness = 1 + (shape >> 1) % 16;
    const bool ink = (shape & 0x80) == 0;
    if ((shape & 1) == 0) {
        const int32_t y = in.Upto(canvas.height() - 1);
        const int32_t x = in.Upto(canvas.width() - 1);
        const int32_t length = 1 + 2 * static_cast<int32_t>(in.Word() % 256);
        canvas.Fill(x, y, x + length - 1, y + thickness - 1, ink);
    } else {
        const int32_t x = in.Upto(canvas.width() - 1);
        const int32_t y = in.Upto(canvas.height() - 1);
        const int32_t length = 1 + 2 * static_cast<int32_t>(in.Word() % 256);
        canvas.Fill(x, y, x + thickness - 1, y + length - 1, ink);
    }
}

// Lines of text-like strokes: ink cells of 2-pixel strokes inside a
// rectangle, thin enough to vanish from the working mask.
void DrawText(ByteSource &in, Canvas &canvas) {
    const Rect r = ReadRect(in, canvas);
    Lcg random(in.Word());
    for (int32_t y = r.y0; y + 8 <= r.y1; y += 13)
        for (int32_t x = r.x0; x + 6 <= r.x1; x += 10) {
            const uint32_t shape = random.Next();
            if (shape & 1) canvas.Fill(x, y, x + 1, y + 8, true);
            if (shape & 2) canvas.Fill(x + 5, y, x + 6, y + 8, true);
            if (shape & 4) canvas.Fill(x, y, x + 6, y + 1, true);
            if (shape & 8) canvas.Fill(x, y + 7, x + 6, y + 8, true);
            if (shape & 16) canvas.Fill(x, y + 4, x + 6, y + 4, true);
        }
}

// The page's row table, for the marks that scans carry (scan_marks.h).
scan_marks::Canvas ScanCanvas(DecodedPage &page, std::vector<uint8_t *> &table) {
    table.clear();
    for (auto &row : page.rows) table.push_back(row.data());
    return scan_marks::Canvas{table.data(), page.width, page.height};
}

// A dark ground with a ragged rim and white specks, and white curved
// letters on it when the text face is given.
void DrawScannedBlock(ByteSource &in, DecodedPage &page, const Canvas &canvas,
                      const scan_marks::TextFace &face) {
    const Rect r = ReadRect(in, canvas);
    const uint8_t rim = in.Byte();
    const uint8_t specks = in.Byte();
    const uint8_t inset = in.Byte();
    const uint32_t seed = in.Word();
    std::vector<uint8_t *> table;
    const scan_marks::Canvas scan = ScanCanvas(page, table);
    const int32_t apart = specks % 40 == 0 ? 0 : 4 + specks % 40;
    const scan_marks::RaggedGround ground{rim % 4, (rim / 4) % 40, apart, 1 + (specks / 40) % 3};
    scan_marks::DrawRaggedGround(scan, {r.x0, r.y0, r.x1, r.y1}, ground, seed);
    const int32_t margin = 4 + inset % 32;
    if ((inset & 0x80) == 0)
        scan_marks::SetCurvedText(scan, {r.x0 + margin, r.y0 + margin, r.x1 - margin, r.y1 - margin},
                                  face, face.rows + 1 + (inset >> 5) % 4, false, {}, seed + 1);
}

// A halftone photo in ordered or error-diffusion dots.
void DrawPhoto(ByteSource &in, DecodedPage &page, const Canvas &canvas) {
    const Rect r = ReadRect(in, canvas);
    const uint8_t screen = in.Byte();
    const uint32_t seed = in.Word();
    std::vector<uint8_t *> table;
    scan_marks::DrawHalftonePhoto(ScanCanvas(page, table), {r.x0, r.y0, r.x1, r.y1},
                                  (screen & 1) != 0 ? scan_marks::Screen::kErrorDiffusion
                                                    : scan_marks::Screen::kOrderedDots,
                                  2 + (screen >> 1) % 10, seed);
}

// Lines of curved, proportional ink letters.
void DrawCurvedText(ByteSource &in, DecodedPage &page, const Canvas &canvas,
                    const scan_marks::TextFace &face) {
    const Rect r = ReadRect(in, canvas);
    const uint8_t spacing = in.Byte();
    const uint32_t seed = in.Word();
    std::vector<uint8_t *> table;
    scan_marks::SetCurvedText(ScanCanvas(page, table), {r.x0, r.y0, r.x1, r.y1}, face,
                              face.rows + spacing % 12 - 3, true, {}, seed);
}

// A scanner's dark border along one edge.
void DrawBorder(ByteSource &in, DecodedPage &page) {
    const uint8_t shape = in.Byte();
    const uint8_t depth = in.Byte();
    const uint32_t seed = in.Word();
    std::vector<uint8_t *> table;
    scan_marks::DrawScanBorder(ScanCanvas(page, table), static_cast<scan_marks::Edge>(shape % 4),
                               1 + depth % 80, (shape >> 2) % 24, seed);
}

// The typeface of a page's curved letters: drawing one is the slow part
// of these commands, so a page has one, sized by the first command that
// needs it (8 to 39 pixels to the em, strokes of 1 to 15 pixels, odd).
const scan_marks::TextFace &FaceFor(ByteSource &in, std::vector<scan_marks::TextFace> &faces) {
    const uint8_t size = in.Byte();
    if (faces.empty()) faces.push_back(scan_marks::MakeTextFace(8 + size % 32, 1 + 2 * (size >> 5)));
    return faces.front();
}

int32_t DecodeMaxRegions(uint32_t value) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Limits: the largest values, those where 16 * maxRegions leaves 32
    // bits, and negative ones far from -1.
    static const int32_t kLimits[16] = {kMax,          kMin,     kMax / 16, kMax / 16 + 1,
                                        kMax - 1,      kMin + 1, -2,        -16,
                                        -(kMax / 16),  1 << 20,  1 << 27,   65535,
                                        kMax / 4 + 1,  kMax / 2, 1,         0};
    if (value >= 0xFFF0u) return kLimits[value - 0xFFF0u];
    return static_cast<int32_t>(value % 302u) - 1;
}

}  // namespace

DecodedPage DecodePage(const uint8_t *data, size_t size) {
    ByteSource in(data, size);
    DecodedPage page;
    page.width = static_cast<int32_t>(in.Word() % (kMaxSide + 1));
    page.height = static_cast<int32_t>(in.Word() % (kMaxSide + 1));
    page.maxRegions = DecodeMaxRegions(in.Word());
    const uint8_t flags = in.Byte();
    const uint8_t spareSeed = in.Byte();
    page.nullRegions = (flags & 2) != 0 && page.maxRegions <= 0;
    page.nullRows = (flags & 4) != 0 && page.height == 0;

    const uint8_t background = (flags & 1) != 0 ? 0xFF : 0x00;
    page.rows.assign(static_cast<size_t>(page.height),
                     std::vector<uint8_t>(static_cast<size_t>(PageRowBytes(page.width)),
                                          background));

    Canvas canvas(page);
    std::vector<scan_marks::TextFace> faces;
    for (int command = 0; command < kMaxCommands && !in.AtEnd(); ++command) {
        switch (in.Byte() % 12) {
        case 0: DrawBlock(in, canvas); break;
        case 1: DrawFrame(in, canvas); break;
        case 2: DrawBlob(in, canvas); break;
        case 3: DrawNoise(in, canvas); break;
        case 4: DrawRaw(in, page); break;
        case 5: {
            const Rect r = ReadRect(in, canvas);
            canvas.Fill(r.x0, r.y0, r.x1, r.y1, (in.Byte() & 1) == 0);
            break;
        }
        case 6: DrawRule(in, canvas); break;
        case 7: DrawText(in, canvas); break;
        case 8: {
            const scan_marks::TextFace &face = FaceFor(in, faces);
            DrawScannedBlock(in, page, canvas, face);
            break;
        }
        case 9: DrawPhoto(in, page, canvas); break;
        case 10: {
            const scan_marks::TextFace &face = FaceFor(in, faces);
            DrawCurvedText(in, page, canvas, face);
            break;
        }
        default: DrawBorder(in, page); break;
        }
    }

    // Spare bits: none, all, or a pattern from the seed.
    const uint8_t spare = SpareBitMask(page.width);
    if (spare != 0) {
        Lcg random(spareSeed);
        for (auto &row : page.rows) {
            const uint8_t bits = spareSeed == 0      ? 0
                                 : spareSeed == 0xFF ? spare
                                                     : static_cast<uint8_t>(random.Next() & spare);
            row.back() = static_cast<uint8_t>((row.back() & ~spare) | bits);
        }
    }
    return page;
}

}  // namespace reverse_fuzz
