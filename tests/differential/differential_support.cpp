// SPDX-License-Identifier: BSD-2-Clause
#include "differential/differential_support.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>

#include "support/counting_heap.h"
#include "support/driver_pages.h"
#include "support/scan_marks.h"

namespace reverse_test {

namespace {

// Builds test pages from a seed and compares the copies that two implementations have worked on.
// The generators draw into a TestBitmap and finish by randomizing its spare bits. A ScatteredPage
// then spreads those rows over guarded chunks, and its row table hands them out as plain pointers.
// A test copies one such page per implementation, runs both, and passes the copies to SamePage,
// which looks at the guard bytes before the pixel bytes. Heap counters and labels round off what a
// failing test reports.
constexpr uint8_t kGuard = 0x5A;
// Guard bytes before every row of the shuffled buffer; odd, so that the
// rows start at every alignment.
constexpr size_t kGap = 3;

}  // namespace

const char *LayoutName(RowLayout layout) {
    return layout == RowLayout::kShuffledInOneBuffer ? "shuffled" : "separate";
}

// Fills chunks_ with guard bytes and notes in places_ where each row goes; pixels are copied only
// at the end. places_ is in page order for both layouts, so entry y belongs to row y wherever its
// bytes lie.
ScatteredPage::ScatteredPage(const TestBitmap &content, RowLayout layout, uint32_t seed)
    : width_(content.width()), height_(content.height()), layout_(layout) {
    const auto rowBytes = static_cast<size_t>(content.rowBytes());
    const auto height = static_cast<size_t>(height_);
    std::mt19937 random(seed);
    if (layout == RowLayout::kShuffledInOneBuffer) {
        // slot is a permutation of 0 to height - 1, so no two rows can share a place in the
        // buffer.
        std::vector<size_t> slot(height);
        std::iota(slot.begin(), slot.end(), size_t{0});
        std::shuffle(slot.begin(), slot.end(), random);
        // The extra kGap closes the buffer with guards after the last slot. With 2 rows of 5 bytes
        // it has 2 * 8 + 3 = 19 bytes: rows at 3 and 11, guards at 0 to 2, 8 to 10 and 16 to 18.
        chunks_.emplace_back(height * (rowBytes + kGap) + kGap, kGuard);
        for (size_t y = 0; y < height; ++y)
            places_.push_back(Place{0, kGap + slot[y] * (rowBytes + kGap)});
    } else {
        for (size_t y = 0; y < height; ++y) {
            // Between 1 and 7 guard bytes come before the row and none after it, so the row's last
            // byte is also the chunk's last.
            const size_t lead = 1 + random() % 7;
            chunks_.emplace_back(lead + rowBytes, kGuard);
            places_.push_back(Place{y, lead});
        }
    }
    // The copy below writes through table_, so the table must be built first, and only once
    // chunks_ has its final contents.
    RebuildTable();
    for (int32_t y = 0; y < height_; ++y)
        std::copy_n(content.RowStorage(y).begin(), rowBytes, table_[static_cast<size_t>(y)]);
}

// table_ is left out of the copied members because its pointers lead into the other page's chunks;
// it is rebuilt over the new ones. The defaulted moves need no such step, since a moved vector
// keeps its buffer and the pointers stay valid.
ScatteredPage::ScatteredPage(const ScatteredPage &other)
    : width_(other.width_),
      height_(other.height_),
      layout_(other.layout_),
      chunks_(other.chunks_),
      places_(other.places_) {
    RebuildTable();
}

ScatteredPage &ScatteredPage::operator=(const ScatteredPage &other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        layout_ = other.layout_;
        chunks_ = other.chunks_;
        places_ = other.places_;
        // Assigning chunks_ may free or reuse the old storage, so the old table is stale until
        // this call, and so are pointers taken earlier from rows().
        RebuildTable();
    }
    return *this;
}

// Turns each chunk and offset into an address. It must run again whenever the storage of chunks_
// changes.
void ScatteredPage::RebuildTable() {
    table_.clear();
    for (const Place &place : places_) table_.push_back(chunks_[place.chunk].data() + place.offset);
}

const uint8_t *ScatteredPage::Row(int32_t y) const { return table_[static_cast<size_t>(y)]; }

// Pixels are stored with the leftmost in the high bit: x = 10 reads byte 1 with mask 0x80 >> 2 =
// 0x20. Coordinates are not checked, so they must lie on the page.
bool ScatteredPage::Get(int32_t x, int32_t y) const {
    return (Row(y)[x >> 3] & (0x80u >> (x & 7))) != 0;
}

// Rows come out in page order whatever the layout, so byte i belongs to row i / rowBytes.
std::vector<uint8_t> ScatteredPage::Bytes() const {
    const auto rowBytes = static_cast<size_t>(reverse::RowBytes(width_));
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < height_; ++y) bytes.insert(bytes.end(), Row(y), Row(y) + rowBytes);
    return bytes;
}

bool ScatteredPage::GuardsIntact() const {
    const auto rowBytes = static_cast<size_t>(reverse::RowBytes(width_));
    // Every chunk byte is a guard unless it lies in a row's pixel bytes;
    // walk each chunk's rows in address order and check the gaps.
    std::vector<std::vector<size_t>> starts(chunks_.size());
    // Shuffled rows arrive here in page order, not address order, hence the sort below.
    for (const Place &place : places_) starts[place.chunk].push_back(place.offset);
    for (size_t c = 0; c < chunks_.size(); ++c) {
        std::sort(starts[c].begin(), starts[c].end());
        size_t next = 0;
        // next is the first row not yet passed. With 5-byte rows at 3 and 11, byte 8 moves next on
        // to the row at 11, which has not begun, so byte 8 must be a guard. With rows of no bytes,
        // every byte must be one.
        for (size_t i = 0; i < chunks_[c].size(); ++i) {
            while (next < starts[c].size() && starts[c][next] + rowBytes <= i) ++next;
            const bool inRow = next < starts[c].size() && starts[c][next] <= i;
            if (!inRow && chunks_[c][i] != kGuard) return false;
        }
    }
    return true;
}

// Guards and layout play no part, so pages laid out differently can still be equal. Sizes are
// compared first because other.Row(y) would otherwise index past a shorter table.
bool ScatteredPage::SameBytes(const ScatteredPage &other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    const auto rowBytes = static_cast<size_t>(reverse::RowBytes(width_));
    for (int32_t y = 0; y < height_; ++y)
        if (rowBytes != 0 && std::memcmp(Row(y), other.Row(y), rowBytes) != 0) return false;
    return true;
}

::testing::AssertionResult SamePage(const ScatteredPage &actual, const ScatteredPage &expected) {
    // Checked first, since a page can match in every pixel byte and still have been written to
    // outside its rows.
    if (!actual.GuardsIntact()) return ::testing::AssertionFailure() << "bytes beyond a row written";
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return ::testing::AssertionFailure() << "sizes differ";
    if (actual.SameBytes(expected)) return ::testing::AssertionSuccess();

    std::ostringstream out;
    int64_t differing = 0;
    for (int32_t y = 0; y < actual.height(); ++y)
        for (int32_t x = 0; x < actual.width(); ++x)
            if (actual.Get(x, y) != expected.Get(x, y)) {
                // Only the first ten positions are listed, while differing goes on counting.
                if (differing < 10) out << " (" << x << "," << y << ")";
                ++differing;
            }
    out << " differ; ";
    // This cannot be zero here: two pages of equal size whose rows have no bytes have already
    // compared equal, so the divisions below are sound.
    const int32_t rowBytes = reverse::RowBytes(actual.width());
    const std::vector<uint8_t> a = actual.Bytes();
    const std::vector<uint8_t> e = expected.Bytes();
    int shown = 0;
    for (size_t i = 0; i < a.size() && shown < 4; ++i) {
        // Only the last byte of a row passes, for 3-byte rows i = 2, 5, 8 and so on. Spare bits
        // live there and the pixel loop cannot see them, so a report of 0 pixels with bytes listed
        // means that only spare bits differ.
        if (a[i] == e[i] || (i + 1) % static_cast<size_t>(rowBytes) != 0) continue;
        out << "row " << i / static_cast<size_t>(rowBytes) << " last byte 0x" << std::hex
            << unsigned{a[i]} << " want 0x" << unsigned{e[i]} << std::dec << "; ";
        ++shown;
    }
    return ::testing::AssertionFailure() << differing << " pixels:" << out.str();
}

TestBitmap NoisePage(int32_t width, int32_t height, uint32_t percentSet, uint32_t seed) {
    Lcg random(seed);
    TestBitmap page(width, height, false);
    Scatter(page, random, percentSet, 0, 0, width - 1, height - 1);
    page.RandomizeSpareBits(random.Next());
    return page;
}

// The number of rectangles grows with the area: 60 by 40 pixels gives 2 + 2400 / 60 = 42. Later
// ones overwrite earlier ones.
TestBitmap RectanglePage(int32_t width, int32_t height, uint32_t seed) {
    Lcg random(seed);
    const bool background = random.Chance(50);
    TestBitmap page(width, height, background);
    const int32_t area = width * height;
    const int32_t rectangles = 2 + area / 60;
    for (int32_t i = 0; i < rectangles; ++i) {
        const auto w = static_cast<int32_t>(1 + random.Next() % 24);
        const auto h = static_cast<int32_t>(1 + random.Next() % 24);
        // Runs from -4 to width + 3, so a rectangle may hang over an edge or miss the page. The
        // added 8 also keeps the divisor above zero for a width of 0.
        const int32_t x = static_cast<int32_t>(random.Next() % static_cast<uint32_t>(width + 8)) - 4;
        const int32_t y = static_cast<int32_t>(random.Next() % static_cast<uint32_t>(height + 8)) - 4;
        // The comparison acts as an exclusive or: about 60 in 100 rectangles take the value
        // opposite to the background, whichever that is.
        page.Fill(x, y, x + w - 1, y + h - 1, random.Chance(60) != background);
    }
    page.RandomizeSpareBits(random.Next());
    return page;
}

// Draws blocks first, then text and rules that consult the list of blocks, then specks over
// everything. All choices come from one seeded stream, so adding or moving a draw changes the
// pages that existing seeds give.
TestBitmap DocumentPage(int32_t width, int32_t height, uint32_t seed) {
    Lcg random(seed);
    TestBitmap page(width, height, false);
    auto below = [&](int32_t limit) {
        return limit <= 0 ? 0 : static_cast<int32_t>(random.Next() % static_cast<uint32_t>(limit));
    };
    // Solid ink areas and reverse-video blocks, some flush with an edge,
    // mostly apart from each other.
    std::vector<Box> blocks;
    for (int32_t i = 0; i < 1 + (width * height) / 20000; ++i) {
        // From 51 pixels up to the full width; a page narrower than 51 gets a block as wide as
        // itself.
        const int32_t w = std::min(width, 51 + below(std::max(1, width - 50)));
        const int32_t h = std::min(height, 51 + below(std::max(1, height - 50)));
        int32_t x = below(width - w + 1);
        int32_t y = below(height - h + 1);
        if (random.Chance(30)) x = random.Chance(50) ? 0 : width - w;
        if (random.Chance(30)) y = random.Chance(50) ? 0 : height - h;
        const Box box{x, y, x + w - 1, y + h - 1};
        const Box apart{box.x0 - 4, box.y0 - 4, box.x1 + 4, box.y1 + 4};
        // The distance test applies to about 85 in 100 blocks; the rest may touch or overlap
        // earlier ones. A rejected block uses up its turn, so fewer may be drawn than the loop
        // counts.
        if (random.Chance(85) &&
            std::any_of(blocks.begin(), blocks.end(),
                        [&](const Box &other) { return Overlaps(apart, other); }))
            continue;
        blocks.push_back(box);
        if (random.Chance(20))
            page.Fill(box.x0, box.y0, box.x1, box.y1, true);
        else
            DrawReverseBlock(page, box, random.Next());
    }
    // One time in ten this agrees without looking, so that some text and rules do run into blocks.
    auto clear = [&](const Box &b) {
        return random.Chance(10) || std::none_of(blocks.begin(), blocks.end(), [&](const Box &o) {
                   return Overlaps(Box{b.x0 - 3, b.y0 - 3, b.x1 + 3, b.y1 + 3}, o);
               });
    };
    // Text lines and thin rules, mostly away from the blocks.
    for (int32_t i = 0; i < 2 + height / 20 && width >= 10 && height >= kGlyphHeight; ++i) {
        const int32_t x = below(width - 9);
        const int32_t y = below(height - kGlyphHeight + 1);
        // The loop's condition keeps x at most width - 10, so at least one 10-pixel glyph fits.
        // With width 100 and x = 35 there are 1 to 6 glyphs, ending at 95 at the latest.
        const int32_t glyphs = 1 + below((width - x) / 10);
        if (clear(Box{x, y, x + glyphs * 10, y + kGlyphHeight}))
            DrawText(page, x, y, glyphs, random.Next());
    }
    for (int i = 0; i < 2; ++i) {
        const int32_t y = below(height);
        const int32_t x = below(width);
        // Both ends of a fill count, so 0 to 3 here makes rules 1 to 4 pixels thick.
        const int32_t thickness = below(4);
        if (clear(Box{0, y, width - 1, y + thickness})) page.Fill(0, y, width - 1, y + thickness, true);
        if (clear(Box{x, 0, x + thickness, height - 1})) page.Fill(x, 0, x + thickness, height - 1, true);
    }
    // Specks, some of which roughen the blocks' edges.
    Lcg specks(random.Next());
    for (int32_t i = 0; i < (width * height) / 400; ++i)
        page.Put(below(width), below(height), specks.Chance(50));
    page.RandomizeSpareBits(random.Next());
    return page;
}

// Choices of place and size come from the main stream, while the drawing calls get seeds of their
// own, seed + 1 onwards. Parts are laid over each other in order, and avoid gathers the areas that
// the body text is told to leave free.
TestBitmap ScanPage(int32_t width, int32_t height, uint32_t seed) {
    scan_marks::Random random(seed);
    TestBitmap page(width, height, false);
    // The canvas works on the page's own rows, so page must stay in place while anything is drawn.
    const scan_marks::Canvas canvas{page.rows(), width, height};
    auto below = [&](int32_t limit) { return random.Below(limit); };
    // Letters 10 to 25 pixels to the em: strokes of 2 or 3 pixels vanish
    // in the working mask, a bold one of 10 or more stays.
    const scan_marks::TextFace face = scan_marks::MakeTextFace(10 + below(16), 2 + below(2));
    if (random.Chance(30)) {
        const scan_marks::TextFace bold = scan_marks::MakeTextFace(40 + below(30), 10 + below(4));
        scan_marks::Random words(seed + 1);
        scan_marks::SetCurvedWord(canvas, below(std::max(1, width / 4)), below(std::max(1, height / 4)),
                                  bold, 1 + below(4), true, words);
    }
    std::vector<scan_marks::Rect> avoid;
    if (width >= 60 && height >= 60 && random.Chance(85)) {
        // The dark block, mostly large enough to be a candidate.
        const int32_t w = std::min(width, 52 + below(std::max(1, width - 30)));
        // At height 60 the draw is 0 to 29, and from 8 upwards the block is capped at the full
        // height.
        const int32_t h = std::min(height, 52 + below(std::max(1, height - 30)));
        const int32_t x = random.Chance(20) ? 0 : below(width - w + 1);
        const int32_t y = random.Chance(20) ? 0 : below(height - h + 1);
        const scan_marks::Rect block{x, y, x + w - 1, y + h - 1};
        const scan_marks::RaggedGround ground{below(3), below(12), 8 + below(30), 1 + below(3)};
        scan_marks::DrawRaggedGround(canvas, block, ground, seed + 2);
        // At most 25, so even a block 52 pixels wide keeps a text area: from x0 + 25 to x1 - 25 =
        // x0 + 26.
        const int32_t inset = 16 + below(10);
        scan_marks::SetCurvedText(canvas,
                                  {block.x0 + inset, block.y0 + inset, block.x1 - inset,
                                   block.y1 - inset},
                                  face, face.rows + 2 + below(8), false, {}, seed + 3);
        avoid.push_back({block.x0 - 4, block.y0 - 4, block.x1 + 4, block.y1 + 4});
    }
    if (width >= 30 && height >= 30 && random.Chance(60)) {
        const int32_t w = 20 + below(width / 2);
        const int32_t h = 20 + below(height / 2);
        const int32_t x = below(width - w + 1);
        const int32_t y = below(height - h + 1);
        const auto screen = random.Chance(50) ? scan_marks::Screen::kOrderedDots
                                              : scan_marks::Screen::kErrorDiffusion;
        scan_marks::DrawHalftonePhoto(canvas, {x, y, x + w - 1, y + h - 1}, screen, 3 + below(6),
                                      seed + 4);
        avoid.push_back({x - 2, y - 2, x + w + 1, y + h + 1});
    }
    // Comes after the block and the halftone because avoid must be complete by now.
    scan_marks::SetCurvedText(canvas, {0, 0, width - 1, height - 1}, face, face.rows + below(6),
                              true, avoid, seed + 5);
    // Drawn after the text and not entered in avoid, so the border may cover letters.
    if (random.Chance(25))
        scan_marks::DrawScanBorder(canvas, static_cast<scan_marks::Edge>(below(4)),
                                   4 + below(std::max(1, std::min(width, height) / 6)),
                                   below(12), seed + 6);
    page.RandomizeSpareBits(seed + 7);
    return page;
}

// 37 and 121 have no common factor, so any 121 consecutive widths meet each height once; width 4,
// for example, gets 148 % 121 = 27. Width 0 comes with height 0, the empty page.
std::vector<PageSize> SweepSizes() {
    std::vector<PageSize> sizes;
    for (int32_t width = 0; width <= 200; ++width) sizes.push_back({width, (37 * width) % 121});
    return sizes;
}

// Does no resetting itself: a caller resets the heap before the run and reads this straight after
// it, as RunInvert does.
HeapUse CurrentHeapUse() {
    return HeapUse{HeapRequests(), LastRequestBytes(), HeapBlocksHeld()};
}

// GoogleTest finds this overload by its argument's namespace and uses it when a comparison of two
// HeapUse values fails.
void PrintTo(const HeapUse &use, std::ostream *os) {
    *os << use.requests << " requests, last of " << use.lastBytes << " bytes, " << use.held
        << " held";
}

// Gives text such as "by rows 130x140 seed 7 separate".
std::string Label(const char *kind, int32_t width, int32_t height, uint32_t seed,
                  RowLayout layout) {
    std::ostringstream out;
    out << kind << " " << width << "x" << height << " seed " << seed << " " << LayoutName(layout);
    return out.str();
}

}  // namespace reverse_test
