// SPDX-License-Identifier: BSD-2-Clause
// scan_marks.cpp - the marks of scan_marks.h.
#include "support/scan_marks.h"

#include <algorithm>
#include <cstddef>

namespace scan_marks {

namespace {

// Cosine and sine of an angle in degrees, from their series, with only
// the arithmetic that IEEE makes exact to the last bit, so that letters
// come out the same with every compiler and run-time.
void CosSin(double degrees, double *c, double *s) {
    constexpr double kPi = 3.14159265358979323846;
    while (degrees > 180) degrees -= 360;
    while (degrees < -180) degrees += 360;
    const double a = degrees * kPi / 180;
    double term = 1;
    double cosine = 0;
    double sine = 0;
    for (int k = 0; k < 28; ++k) {
        if (k % 4 == 0) cosine += term;
        if (k % 4 == 1) sine += term;
        if (k % 4 == 2) cosine -= term;
        if (k % 4 == 3) sine -= term;
        term = term * a / (k + 1);
    }
    *c = cosine;
    *s = sine;
}

// A value from 0 to 255 for a pixel, the same for the same arguments:
// the fine grain of paper and print.
uint32_t Grain(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^
                 seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0xFFu;
}

// A wandering offset in 0..reach (or -reach..reach when centred): one
// line's step from the last, by one pixel with the given chance.
int32_t Wander(int32_t at, int32_t low, int32_t high, int32_t stepPercent, Random &random) {
    if (!random.Chance(stepPercent)) return at;
    const int32_t next = at + (random.Chance(50) ? 1 : -1);
    return std::clamp(next, low, high);
}

}  // namespace

bool Overlaps(const Rect &a, const Rect &b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void PutPixel(const Canvas &canvas, int32_t x, int32_t y, bool ink) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    uint8_t &byte = canvas.rows[y][x >> 3];
    const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = static_cast<uint8_t>(ink ? (byte | bit) : (byte & ~bit));
}

void FillRect(const Canvas &canvas, Rect r, bool ink) {
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, canvas.width - 1);
    r.y1 = std::min(r.y1, canvas.height - 1);
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) PutPixel(canvas, x, y, ink);
}

void DrawSpecks(const Canvas &canvas, Rect r, int32_t count, int32_t size, bool ink,
                uint32_t seed) {
    Random random(seed);
    const int32_t w = r.x1 - r.x0 + 1;
    const int32_t h = r.y1 - r.y0 + 1;
    if (w <= 0 || h <= 0 || size <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = r.x0 + random.Below(w);
        const int32_t y = r.y0 + random.Below(h);
        const int32_t sw = 1 + random.Below(size);
        const int32_t sh = std::max(1, sw + random.Below(3) - 1);
        for (int32_t dy = 0; dy < sh; ++dy)
            for (int32_t dx = 0; dx < sw; ++dx) {
                // Larger specks lose their corners now and then: round
                // rather than square.
                const bool corner = (dx == 0 || dx == sw - 1) && (dy == 0 || dy == sh - 1);
                if (corner && sw >= 3 && random.Chance(60)) continue;
                PutPixel(canvas, x + dx, y + dy, ink);
            }
    }
}

void DrawRaggedGround(const Canvas &canvas, Rect r, const RaggedGround &ground, uint32_t seed) {
    Random random(seed);
    const int32_t reach = std::max(0, ground.rimReach);
    // Rows: the left and right edges wander inward.
    int32_t left = random.Below(reach + 1);
    int32_t right = random.Below(reach + 1);
    for (int32_t y = r.y0; y <= r.y1; ++y) {
        left = Wander(left, 0, reach, ground.rimStepPercent, random);
        right = Wander(right, 0, reach, ground.rimStepPercent, random);
        FillRect(canvas, {r.x0 + left, y, r.x1 - right, y}, true);
    }
    // Columns: the top and bottom edges are bitten into.
    int32_t top = random.Below(reach + 1);
    int32_t bottom = random.Below(reach + 1);
    for (int32_t x = r.x0; x <= r.x1; ++x) {
        top = Wander(top, 0, reach, ground.rimStepPercent, random);
        bottom = Wander(bottom, 0, reach, ground.rimStepPercent, random);
        if (top > 0) FillRect(canvas, {x, r.y0, x, r.y0 + top - 1}, false);
        if (bottom > 0) FillRect(canvas, {x, r.y1 - bottom + 1, x, r.y1}, false);
    }
    if (ground.specksApart > 0) {
        const int64_t area = int64_t{r.x1 - r.x0 + 1} * (r.y1 - r.y0 + 1);
        const auto count =
            static_cast<int32_t>(area / (int64_t{ground.specksApart} * ground.specksApart));
        // The specks on the ground keep more than ten pixels off the rim:
        // one closer would open the ground to the paper outside in the
        // working mask. Along the rim itself the ground is bitten by
        // specks of paper, and specks of ink (toner dust, the scanner's
        // blur) stand just outside it.
        const int32_t off = reach + ground.speckSize + 11;
        DrawSpecks(canvas, {r.x0 + off, r.y0 + off, r.x1 - off, r.y1 - off}, count,
                   ground.speckSize, false, static_cast<uint32_t>(random.Below(1 << 30)) + 1u);
        const int32_t size = std::max(1, ground.speckSize - 1);
        const int32_t bites = std::max(1, (r.x1 - r.x0 + r.y1 - r.y0) / ground.specksApart);
        const auto next = static_cast<uint32_t>(random.Below(1 << 30));
        const int32_t in = reach + 1;
        DrawSpecks(canvas, {r.x0, r.y0, r.x1, r.y0 + in}, bites, size, false, next + 1);
        DrawSpecks(canvas, {r.x0, r.y1 - in, r.x1, r.y1}, bites, size, false, next + 2);
        DrawSpecks(canvas, {r.x0, r.y0, r.x0 + in, r.y1}, bites, size, false, next + 3);
        DrawSpecks(canvas, {r.x1 - in, r.y0, r.x1, r.y1}, bites, size, false, next + 4);
        DrawSpecks(canvas, {r.x0 - 3, r.y0 - 3, r.x1 + 3, r.y0}, bites, size, true, next + 5);
        DrawSpecks(canvas, {r.x0 - 3, r.y1, r.x1 + 3, r.y1 + 3}, bites, size, true, next + 6);
        DrawSpecks(canvas, {r.x0 - 3, r.y0, r.x0, r.y1}, bites, size, true, next + 7);
        DrawSpecks(canvas, {r.x1, r.y0, r.x1 + 3, r.y1}, bites, size, true, next + 8);
    }
}

namespace {

// The picture under a halftone photo: darkness 0 (paper) to 1 (solid ink)
// at (u, v), both 0 to 1 across the photo. A figure and its shadow stand
// dark in the middle, a lighter object at one side, and the picture pales
// towards its rim.
double PhotoDarkness(double u, double v) {
    auto bump = [](double du, double dv, double ru, double rv) {
        const double d = (du * du) / (ru * ru) + (dv * dv) / (rv * rv);
        return d >= 1 ? 0.0 : (1 - d) * (1 - d);
    };
    double d = 0.12 + 0.22 * v;
    d += 0.85 * bump(u - 0.45, v - 0.58, 0.26, 0.36);
    d += 0.70 * bump(u - 0.42, v - 0.30, 0.17, 0.12);
    d += 0.45 * bump(u - 0.80, v - 0.70, 0.12, 0.26);
    d -= 0.50 * bump(u - 0.50, v - 0.62, 0.07, 0.05);
    const double rim = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (rim < 0.12) d *= 0.45 + 0.55 * rim / 0.12;
    return std::clamp(d, 0.0, 1.0);
}

// The threshold of a round dot at (u, v), both -0.5 to 0.5 from the dot's
// centre: dots grow from their centres until they touch at half tone,
// then the paper between them shrinks to round holes.
double DotThreshold(double u, double v) {
    const double au = u < 0 ? -u : u;
    const double av = v < 0 ? -v : v;
    if (au + av <= 0.5) return 2 * (au * au + av * av);
    const double bu = 0.5 - au;
    const double bv = 0.5 - av;
    return 1 - 2 * (bu * bu + bv * bv);
}

double Fraction(double t) {
    const auto whole = static_cast<int64_t>(t >= 0 ? t : t - 1);
    return t - static_cast<double>(whole);
}

}  // namespace

void DrawHalftonePhoto(const Canvas &canvas, Rect r, Screen screen, int32_t dotPitch,
                       uint32_t seed) {
    const int32_t w = r.x1 - r.x0 + 1;
    const int32_t h = r.y1 - r.y0 + 1;
    if (w <= 0 || h <= 0) return;
    const double pitch = dotPitch > 1 ? dotPitch : 2;
    // Error diffusion (Floyd and Steinberg): the error of each pixel goes
    // to the next pixel and to three in the row below.
    std::vector<double> error(static_cast<size_t>(w) + 2, 0.0);
    std::vector<double> below(static_cast<size_t>(w) + 2, 0.0);
    for (int32_t j = 0; j < h; ++j) {
        std::fill(below.begin(), below.end(), 0.0);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = r.x0 + i;
            const int32_t y = r.y0 + j;
            double d = PhotoDarkness((i + 0.5) / w, (j + 0.5) / h);
            d += (static_cast<double>(Grain(x, y, seed)) - 127.5) / 2550;  // +-5 %
            bool ink = false;
            if (screen == Screen::kOrderedDots) {
                const double u = Fraction((x + y) / pitch) - 0.5;
                const double v = Fraction((x - y) / pitch) - 0.5;
                ink = d > DotThreshold(u, v);
            } else {
                const size_t at = static_cast<size_t>(i) + 1;
                const double want = d + error[at];
                ink = want > 0.5;
                const double e = want - (ink ? 1.0 : 0.0);
                error[at + 1] += e * 7 / 16;
                below[at - 1] += e * 3 / 16;
                below[at] += e * 5 / 16;
                below[at + 1] += e * 1 / 16;
            }
            PutPixel(canvas, x, y, ink);
        }
        std::swap(error, below);
    }
}

namespace {

// Letter shapes in em units: x from the letter's origin, y from the
// ascender (0) down past the baseline (1) to the descender (1.25); the
// x-height is at 0.45. A shape is a list of strokes, each a segment or an
// elliptic arc (angles in degrees, 0 to the right, 90 downward).
struct Stroke {
    bool arc;
    double a, b, c, d, from, to;  // segment: a,b to c,d; arc: centre a,b radii c,d
};
struct Shape {
    double advance;
    std::vector<Stroke> strokes;
};

Stroke Line(double x0, double y0, double x1, double y1) {
    return Stroke{false, x0, y0, x1, y1, 0, 0};
}
Stroke Arc(double cx, double cy, double rx, double ry, double from, double to) {
    return Stroke{true, cx, cy, rx, ry, from, to};
}

const std::vector<Shape> &Shapes() {
    static const std::vector<Shape> shapes = [] {
        const Stroke bowl = Arc(0.31, 0.725, 0.25, 0.275, 0, 360);
        std::vector<Shape> s;
        s.push_back({0.64, {bowl}});                                               // o
        s.push_back({0.56, {Arc(0.31, 0.725, 0.25, 0.275, 45, 315)}});             // c
        s.push_back({0.60, {Arc(0.31, 0.725, 0.25, 0.275, 30, 360),
                            Line(0.06, 0.725, 0.56, 0.725)}});                     // e
        s.push_back({0.60, {Arc(0.29, 0.79, 0.21, 0.21, 0, 360), Line(0.50, 0.58, 0.50, 1.0),
                            Arc(0.30, 0.58, 0.20, 0.13, 190, 360)}});              // a
        s.push_back({0.66, {Line(0.06, 0.45, 0.06, 1.0), Arc(0.31, 0.70, 0.25, 0.22, 180, 360),
                            Line(0.56, 0.70, 0.56, 1.0)}});                        // n
        s.push_back({0.96, {Line(0.06, 0.45, 0.06, 1.0), Arc(0.26, 0.70, 0.20, 0.22, 180, 360),
                            Line(0.46, 0.70, 0.46, 1.0), Arc(0.66, 0.70, 0.20, 0.22, 180, 360),
                            Line(0.86, 0.70, 0.86, 1.0)}});                        // m
        s.push_back({0.66, {Line(0.06, 0.0, 0.06, 1.0), Arc(0.31, 0.70, 0.25, 0.22, 180, 360),
                            Line(0.56, 0.70, 0.56, 1.0)}});                        // h
        s.push_back({0.66, {Line(0.06, 0.45, 0.06, 0.76), Arc(0.31, 0.76, 0.25, 0.24, 0, 180),
                            Line(0.56, 0.45, 0.56, 1.0)}});                        // u
        s.push_back({0.24, {Line(0.08, 0.0, 0.08, 1.0)}});                         // l
        s.push_back({0.24, {Line(0.08, 0.45, 0.08, 1.0), Arc(0.08, 0.24, 0.035, 0.035, 0, 360)}});  // i
        s.push_back({0.42, {Line(0.15, 0.12, 0.15, 0.86), Arc(0.31, 0.86, 0.16, 0.14, 90, 180),
                            Line(0.02, 0.45, 0.38, 0.45)}});                       // t
        s.push_back({0.44, {Line(0.06, 0.45, 0.06, 1.0), Arc(0.31, 0.70, 0.25, 0.22, 195, 300)}});  // r
        s.push_back({0.56, {Arc(0.28, 0.5875, 0.21, 0.1375, 90, 320),
                            Arc(0.28, 0.8625, 0.21, 0.1375, -90, 140)}});          // s
        s.push_back({0.66, {bowl, Line(0.56, 0.0, 0.56, 1.0)}});                   // d
        s.push_back({0.66, {bowl, Line(0.06, 0.0, 0.06, 1.0)}});                   // b
        s.push_back({0.66, {bowl, Line(0.06, 0.45, 0.06, 1.25)}});                 // p
        s.push_back({0.58, {Line(0.02, 0.45, 0.29, 1.0), Line(0.29, 1.0, 0.56, 0.45)}});  // v
        s.push_back({0.58, {Line(0.02, 0.45, 0.29, 1.0), Line(0.56, 0.45, 0.18, 1.25)}}); // y
        s.push_back({0.70, {Arc(0.40, 0.50, 0.34, 0.50, 40, 320)}});               // C
        s.push_back({0.76, {Line(0.06, 0.0, 0.06, 1.0), Line(0.06, 0.0, 0.30, 0.0),
                            Arc(0.30, 0.50, 0.40, 0.50, -90, 90), Line(0.06, 1.0, 0.30, 1.0)}});  // D
        return s;
    }();
    return shapes;
}

// Squared distance from (px, py) to the segment (x0, y0)-(x1, y1).
double SegmentDistance2(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x0 + t * dx - px;
    const double ey = y0 + t * dy - py;
    return ex * ex + ey * ey;
}

}  // namespace

TextFace MakeTextFace(int32_t em, int32_t stroke) {
    TextFace face;
    face.em = em;
    const double half = stroke / 2.0;
    const auto pad = static_cast<int32_t>(half) + 1;
    face.rows = static_cast<int32_t>(1.25 * em) + 2 * pad;
    for (const Shape &shape : Shapes()) {
        // Each stroke as a chain of short segments, in pixels.
        std::vector<double> segments;  // x0, y0, x1, y1, ...
        for (const Stroke &s : shape.strokes) {
            if (!s.arc) {
                segments.insert(segments.end(),
                                {s.a * em + pad, s.b * em + pad, s.c * em + pad, s.d * em + pad});
                continue;
            }
            constexpr int kPieces = 48;
            double lastX = 0;
            double lastY = 0;
            for (int k = 0; k <= kPieces; ++k) {
                double c = 0;
                double sn = 0;
                CosSin(s.from + (s.to - s.from) * k / kPieces, &c, &sn);
                const double x = (s.a + s.c * c) * em + pad;
                const double y = (s.b + s.d * sn) * em + pad;
                if (k > 0) segments.insert(segments.end(), {lastX, lastY, x, y});
                lastX = x;
                lastY = y;
            }
        }
        Letter letter;
        letter.advance = static_cast<int32_t>(shape.advance * em + stroke);
        letter.width = letter.advance + 2 * pad;
        letter.ink.assign(static_cast<size_t>(letter.width) * static_cast<size_t>(face.rows), 0);
        // A pixel is ink when its centre lies within half a stroke of a
        // segment; only the pixels around each segment are tried.
        for (size_t k = 0; k + 3 < segments.size(); k += 4) {
            const double x0 = segments[k];
            const double y0 = segments[k + 1];
            const double x1 = segments[k + 2];
            const double y1 = segments[k + 3];
            const auto left = std::max(0, static_cast<int32_t>(std::min(x0, x1) - half) - 1);
            const auto top = std::max(0, static_cast<int32_t>(std::min(y0, y1) - half) - 1);
            const int32_t right =
                std::min(letter.width - 1, static_cast<int32_t>(std::max(x0, x1) + half) + 1);
            const int32_t bottom =
                std::min(face.rows - 1, static_cast<int32_t>(std::max(y0, y1) + half) + 1);
            for (int32_t y = top; y <= bottom; ++y)
                for (int32_t x = left; x <= right; ++x)
                    if (SegmentDistance2(x + 0.5, y + 0.5, x0, y0, x1, y1) <= half * half)
                        letter.ink[static_cast<size_t>(y) * static_cast<size_t>(letter.width) +
                                   static_cast<size_t>(x)] = 1;
        }
        face.letters.push_back(std::move(letter));
    }
    return face;
}

namespace {

void DrawLetter(const Canvas &canvas, int32_t x, int32_t y, const TextFace &face,
                const Letter &letter, bool ink) {
    for (int32_t dy = 0; dy < face.rows; ++dy)
        for (int32_t dx = 0; dx < letter.width; ++dx)
            if (letter.ink[static_cast<size_t>(dy) * static_cast<size_t>(letter.width) +
                           static_cast<size_t>(dx)] != 0)
                PutPixel(canvas, x + dx, y + dy, ink);
}

// The lower-case letters come first in Shapes(); the last two are
// capitals, which only start words now and then.
constexpr int32_t kCapitals = 2;

std::vector<int32_t> PickWord(const TextFace &face, int32_t letters, Random &random) {
    const auto lower = static_cast<int32_t>(face.letters.size()) - kCapitals;
    std::vector<int32_t> word;
    for (int32_t i = 0; i < letters; ++i)
        word.push_back(i == 0 && random.Chance(15) ? lower + random.Below(kCapitals)
                                                   : random.Below(lower));
    return word;
}

int32_t WordWidth(const TextFace &face, const std::vector<int32_t> &word) {
    int32_t width = 0;
    for (const int32_t g : word) width += face.letters[static_cast<size_t>(g)].advance;
    return width;
}

int32_t SetWord(const Canvas &canvas, int32_t x, int32_t y, const TextFace &face,
                const std::vector<int32_t> &word, bool ink) {
    for (const int32_t g : word) {
        const Letter &letter = face.letters[static_cast<size_t>(g)];
        DrawLetter(canvas, x, y, face, letter, ink);
        x += letter.advance;
    }
    return x;
}

}  // namespace

int32_t SetCurvedWord(const Canvas &canvas, int32_t x, int32_t y, const TextFace &face,
                      int32_t letters, bool ink, Random &random) {
    return SetWord(canvas, x, y, face, PickWord(face, letters, random), ink);
}

void SetCurvedText(const Canvas &canvas, Rect r, const TextFace &face, int32_t linePitch,
                   bool ink, const std::vector<Rect> &avoid, uint32_t seed) {
    Random random(seed);
    const int32_t space = face.em * 3 / 10;
    int32_t linesLeftInParagraph = 3 + random.Below(8);
    for (int32_t y = r.y0; y + face.rows - 1 <= r.y1; y += linePitch) {
        const Rect line{r.x0, y, r.x1, y + face.rows - 1};
        if (std::any_of(avoid.begin(), avoid.end(), [&](const Rect &a) { return Overlaps(line, a); }))
            continue;
        if (linesLeftInParagraph-- == 0) {
            linesLeftInParagraph = 3 + random.Below(8);
            continue;
        }
        const int32_t end = linesLeftInParagraph == 0
                                ? r.x0 + (r.x1 - r.x0) * (1 + random.Below(3)) / 4
                                : r.x1;
        int32_t x = r.x0;
        while (true) {
            const std::vector<int32_t> word = PickWord(face, 1 + random.Below(10), random);
            if (x + WordWidth(face, word) > end) break;
            x = SetWord(canvas, x, y, face, word, ink) + space;
        }
    }
}

void DrawScanBorder(const Canvas &canvas, Edge edge, int32_t meanWidth, int32_t wander,
                    uint32_t seed) {
    Random random(seed);
    const bool alongRows = edge == Edge::kLeft || edge == Edge::kRight;
    const int32_t length = alongRows ? canvas.height : canvas.width;
    const int32_t across = alongRows ? canvas.width : canvas.height;
    const bool fromStart = edge == Edge::kLeft || edge == Edge::kTop;
    // (t, d): t along the edge, d inward from it.
    auto put = [&](int32_t t, int32_t d, bool ink) {
        const int32_t depth = fromStart ? d : across - 1 - d;
        if (alongRows)
            PutPixel(canvas, depth, t, ink);
        else
            PutPixel(canvas, t, depth, ink);
    };
    int32_t offset = 0;
    int32_t drift = 0;  // a slow swing of the sheet's edge
    for (int32_t t = 0; t < length; ++t) {
        if (t % 64 == 0) drift = Wander(drift, -wander / 2, wander / 2, 70, random);
        offset = Wander(offset, -wander / 2, wander / 2, 40, random);
        const int32_t depth = std::max(1, meanWidth + drift + offset);
        for (int32_t d = 0; d < depth; ++d) put(t, d, true);
        // The fringe: ink specks a few pixels beyond the edge.
        if (random.Chance(8)) put(t, depth + 1 + random.Below(3), true);
        // White specks in the band: dust on the glass.
        if (random.Chance(3)) {
            const int32_t d = random.Below(depth);
            put(t, d, false);
            if (random.Chance(50)) put(t, d + 1, false);
        }
    }
}

}  // namespace scan_marks
