// SPDX-License-Identifier: BSD-2-Clause
// call_checks.cpp - the properties that every call of ReverseVideo keeps.
//
// A single call (RunGuardedCall):
//   - the result is 0 or 4;
//   - the record's bytes other than regionCount, and the row table's
//     pointers, are as the caller set them;
//   - the guard bytes after every row, the output array's guard entry and
//     every entry from regionCount on are untouched;
//   - the spare bits after each row's last pixel keep their values;
//   - a record the library refuses (a negative maxRegions; the decoder
//     makes no other) gives 4 with the count, the page and the array as
//     they were; any other record gives 0, since the pages here need a
//     few megabytes of working memory at most;
//   - 0 <= regionCount <= maxRegions, and 0 when maxRegions is 0;
//   - every reported rectangle lies inside the page, is not empty, and is
//     at least 122 pixels wide or tall;
//   - pixels change only inside the reported rectangles grown by one
//     pixel on each side (the inversion's reach), and not at all when
//     nothing is reported.
// Between calls (CheckCall): the call keeps no state, reads nothing but
// the pixel bytes it was given, and ignores spare bits, so a fresh copy
// with other guard bytes gives the same bytes, and one with inverted spare
// bits gives the same pixels. In the fuzzer the per-pixel reference
// implementation also runs on every page and must give the same bytes.
#include "fuzz/call_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(REVERSE_FUZZ_DIFFERENTIAL)
#include "reference/reference.h"
#endif

namespace reverse_fuzz {
namespace {

constexpr size_t kRowGuardBytes = 16;
constexpr RegionRect kSentinelRect{-101, -102, -103, -104};
// The least extent of a reported block along x or y.
constexpr int32_t kLeastBlockSide = 122;

[[noreturn]] void Fail(const DecodedPage &page, const CallLayout &layout, const char *what) {
    std::fprintf(stderr,
                 "ReverseVideo property broken: %s\n"
                 "  page %d x %d, maxRegions %d, null rows %d, null regions %d, "
                 "guard 0x%02X, spare bits inverted %d\n",
                 what, page.width, page.height, page.maxRegions, page.nullRows ? 1 : 0,
                 page.nullRegions ? 1 : 0, layout.guardValue, layout.flipSpareBits ? 1 : 0);
    std::abort();
}

bool IsSentinel(const RegionRect &r) { return std::memcmp(&r, &kSentinelRect, sizeof r) == 0; }

bool PixelOf(const std::vector<std::vector<uint8_t>> &rows, int32_t x, int32_t y) {
    return (rows[static_cast<size_t>(y)][static_cast<size_t>(x >> 3)] & (0x80u >> (x & 7))) != 0;
}

// True when (x, y) lies in some rectangle grown by one pixel on each side.
bool NearSomeRect(const std::vector<RegionRect> &rects, int32_t x, int32_t y) {
    for (const RegionRect &r : rects)
        if (x >= r.left - 1 && x <= r.right && y >= r.top - 1 && y <= r.bottom) return true;
    return false;
}

}  // namespace

CallResult RunGuardedCall(const DecodedPage &page, const CallLayout &layout) {
    const int32_t width = page.width;
    const int32_t height = page.height;
    const size_t rowBytes = static_cast<size_t>(PageRowBytes(width));
    const uint8_t spare = SpareBitMask(width);

    // The page as handed over, in blocks of their own.
    std::vector<std::vector<uint8_t>> given = page.rows;
    if (layout.flipSpareBits && spare != 0)
        for (auto &row : given) row.back() = static_cast<uint8_t>(row.back() ^ spare);
    std::vector<std::unique_ptr<uint8_t[]>> rowBlocks;
    std::unique_ptr<uint8_t *[]> table;
    if (!page.nullRows) table.reset(new uint8_t *[static_cast<size_t>(height)]);
    for (int32_t y = 0; y < height; ++y) {
        rowBlocks.emplace_back(new uint8_t[rowBytes + kRowGuardBytes]);
        if (rowBytes > 0)
            std::memcpy(rowBlocks.back().get(), given[static_cast<size_t>(y)].data(), rowBytes);
        std::memset(rowBlocks.back().get() + rowBytes, layout.guardValue, kRowGuardBytes);
        table[static_cast<size_t>(y)] = rowBlocks.back().get();
    }

    const int32_t room = std::clamp(page.maxRegions, 0, kRoomCap);
    std::unique_ptr<RegionRect[]> regions;
    if (!page.nullRegions) {
        regions.reset(new RegionRect[static_cast<size_t>(room) + 1]);
        for (int32_t i = 0; i <= room; ++i) regions[static_cast<size_t>(i)] = kSentinelRect;
    }

    auto record = std::make_unique<ReverseVideoPage>();
    std::memset(record.get(), 0x3C, sizeof *record);
    record->width = width;
    record->height = height;
    std::memset(record->reserved1, 0x5A, sizeof record->reserved1);
    record->rows = table.get();
    std::memset(record->reserved2, 0xC3, sizeof record->reserved2);
    record->maxRegions = page.maxRegions;
    record->regionCount = kPresetCount;
    record->regions = regions.get();
    unsigned char recordBefore[sizeof(ReverseVideoPage)];
    std::memcpy(recordBefore, record.get(), sizeof recordBefore);

    CallResult out;
    out.result = layout.entry(record.get());
    out.regionCount = record->regionCount;

    // The record and the row table.
    if (out.result != 0 && out.result != 4) Fail(page, layout, "result is neither 0 nor 4");
    const size_t countAt = offsetof(ReverseVideoPage, regionCount);
    const size_t afterCount = countAt + sizeof(int32_t);
    if (std::memcmp(recordBefore, record.get(), countAt) != 0 ||
        std::memcmp(recordBefore + afterCount, reinterpret_cast<unsigned char *>(record.get()) +
                                                   afterCount,
                    sizeof recordBefore - afterCount) != 0)
        Fail(page, layout, "a record field other than regionCount changed");
    for (int32_t y = 0; y < height; ++y)
        if (table[static_cast<size_t>(y)] != rowBlocks[static_cast<size_t>(y)].get())
            Fail(page, layout, "a row pointer of the row table changed");

    // The rows: guards, spare bits, and the pixels as the call left them.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *block = rowBlocks[static_cast<size_t>(y)].get();
        for (size_t i = 0; i < kRowGuardBytes; ++i)
            if (block[rowBytes + i] != layout.guardValue)
                Fail(page, layout, "a guard byte after a row changed");
        const std::vector<uint8_t> &before = given[static_cast<size_t>(y)];
        if (spare != 0 && ((block[rowBytes - 1] ^ before.back()) & spare) != 0)
            Fail(page, layout, "a spare bit after a row's last pixel changed");
        out.rows.emplace_back(block, block + rowBytes);
    }

    // The count and the output array.
    const bool refused = page.maxRegions < 0;
    if (refused) {
        if (out.result != 4) Fail(page, layout, "a negative maxRegions did not give 4");
        if (out.regionCount != kPresetCount)
            Fail(page, layout, "a refused record had its regionCount changed");
    } else {
        if (out.result != 0)
            Fail(page, layout, "result 4 for a record that can be worked on in little memory");
        if (out.regionCount < 0 || out.regionCount > page.maxRegions)
            Fail(page, layout, "regionCount outside 0..maxRegions");
        if (out.regionCount > room)
            Fail(page, layout, "more blocks reported than any page of this size can hold");
    }
    const int32_t written = refused ? 0 : out.regionCount;
    if (regions != nullptr) {
        for (int32_t i = written; i <= room; ++i)
            if (!IsSentinel(regions[static_cast<size_t>(i)]))
                Fail(page, layout, "an entry of regions beyond regionCount was written");
        out.rects.assign(regions.get(), regions.get() + written);
    } else if (written != 0) {
        Fail(page, layout, "blocks reported into a null regions array");
    }
    for (const RegionRect &r : out.rects) {
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height ||
            r.left >= r.right || r.top >= r.bottom)
            Fail(page, layout, "a reported rectangle is empty or leaves the page");
        if (r.right - r.left < kLeastBlockSide && r.bottom - r.top < kLeastBlockSide)
            Fail(page, layout, "a reported rectangle is under 122 pixels both wide and tall");
    }

    // Pixels change only within the inversion's reach of a reported block.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (PixelOf(out.rows, x, y) != PixelOf(given, x, y) && !NearSomeRect(out.rects, x, y))
                Fail(page, layout, "a pixel changed away from every reported block");
    return out;
}

bool SameResult(const CallResult &a, const CallResult &b) {
    if (a.result != b.result || a.regionCount != b.regionCount || a.rows != b.rows) return false;
    if (a.rects.size() != b.rects.size()) return false;
    return a.rects.empty() ||
           std::memcmp(a.rects.data(), b.rects.data(), a.rects.size() * sizeof(RegionRect)) == 0;
}

void CheckCall(const DecodedPage &page) {
    const CallLayout firstLayout{0xA5, false};
    const CallResult first = RunGuardedCall(page, firstLayout);

#if defined(REVERSE_FUZZ_DIFFERENTIAL)
    // The per-pixel reference on a fresh copy: the same result, count,
    // rectangles and page bytes, spare bits included.
    const CallLayout referenceLayout{0x3C, false, &reverse::reference::ReverseVideoReference};
    const CallResult reference = RunGuardedCall(page, referenceLayout);
    if (!SameResult(first, reference))
        Fail(page, referenceLayout, "the call and the per-pixel reference differ");
#endif

    // A fresh copy, other guard bytes: the same bytes.
    const CallLayout repeatLayout{0x5A, false};
    const CallResult repeat = RunGuardedCall(page, repeatLayout);
    if (!SameResult(first, repeat))
        Fail(page, repeatLayout, "a second call on a fresh copy gave other bytes");

    // Every spare bit inverted: the same pixels, each copy keeping its own
    // spare bits (checked inside RunGuardedCall).
    const uint8_t spare = SpareBitMask(page.width);
    if (spare != 0) {
        const CallLayout flippedLayout{0xC3, true};
        CallResult flipped = RunGuardedCall(page, flippedLayout);
        for (auto &row : flipped.rows) row.back() = static_cast<uint8_t>(row.back() ^ spare);
        if (!SameResult(first, flipped))
            Fail(page, flippedLayout, "inverted spare bits changed the result");
    }
}

}  // namespace reverse_fuzz
