// SPDX-License-Identifier: BSD-2-Clause
// outline_pages.cpp - the whole call on A4 300-dpi pages whose ink areas
// have long outlines, or very many, against a memcpy of the page and the
// per-pixel form:
//
//   outline_pages [--page NAME | --file IMAGE ...] [--calls N] [--per-pixel-calls N]
//                 [--max-regions N]
//
// The trace and the frame test cost a few nanoseconds for each outline
// point the region loop records, whatever the page, so on these pages
// (stripes, rings, rules, borders, dots) the call is bound by them, where
// on the benchmark's pages it is bound by the passes over the mask. None
// of them holds a reverse-video block. Each page is timed with N calls
// (31 by default) and the per-pixel form with 3, each call on a fresh
// copy of the page; the program prints one line per page: the median
// memcpy, the median call, their ratio, the per-pixel form's median, the
// speed-up and the blocks each form found, and fails if the two counts
// differ. Both forms are given room for 64 blocks, as the bundled hosts
// give it, or for --max-regions N (a host that allows more blocks gives
// the seed search a longer list).
//
// --file times the pages of an image file instead, a real scan say, each
// made 1 bpp as the reverse-video tool makes it (built where the tool is,
// with Leptonica and libtiff).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "page_generator.h"
#include "reference/reference.h"
#include "reverse.h"
#include "timed_call.h"
#ifdef REVERSE_BENCH_READS_FILES
#include "page_reader.h"
#include "pix_rows.h"
#endif

namespace {

using reverse_bench::BenchPage;

constexpr int32_t kWidth = 2480;   // A4 at 300 dpi
constexpr int32_t kHeight = 3508;

BenchPage PaperPage(const char *name) {
    BenchPage page;
    page.name = name;
    page.width = kWidth;
    page.height = kHeight;
    page.rowBytes = (kWidth + 7) / 8;
    page.bytes.assign(static_cast<size_t>(page.rowBytes) * kHeight, 0);
    page.rows.resize(kHeight);
    return reverse_bench::CopyPage(page);  // the row table into its bytes
}

void PutInk(BenchPage *page, int32_t x, int32_t y) {
    page->rows[static_cast<size_t>(y)][x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
}

// Ink wherever inked(x, y) holds.
template <typename Inked>
BenchPage DrawPage(const char *name, Inked inked) {
    BenchPage page = PaperPage(name);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (inked(x, y)) PutInk(&page, x, y);
    return page;
}

// The next number of a fixed sequence (xorshift32), for drawing dots.
uint32_t NextRandom(uint32_t *state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state;
}

// Dots: each pixel ink with the given chance.
BenchPage DotsPage(const char *name, uint32_t percent) {
    uint32_t state = 2463534242u;
    return DrawPage(name,
                    [&](int32_t, int32_t) { return NextRandom(&state) % 100 < percent; });
}

std::vector<BenchPage> MakePages() {
    std::vector<BenchPage> pages;
    pages.push_back(DrawPage("all ink", [](int32_t, int32_t) { return true; }));
    pages.push_back(DotsPage("dots 3 %", 3));
    pages.push_back(DotsPage("dots 50 %", 50));
    pages.push_back(DotsPage("dots 97 %", 97));
    pages.push_back(DrawPage("checkerboard 12", [](int32_t x, int32_t y) {
        return (x / 12 + y / 12) % 2 == 1;
    }));
    pages.push_back(DrawPage("checkerboard 60", [](int32_t x, int32_t y) {
        return (x / 60 + y / 60) % 2 == 1;
    }));
    pages.push_back(
        DrawPage("stripes 11 down", [](int32_t x, int32_t) { return x / 11 % 2 == 1; }));
    pages.push_back(
        DrawPage("stripes 11 across", [](int32_t, int32_t y) { return y / 11 % 2 == 1; }));
    pages.push_back(DrawPage("rings 15", [](int32_t x, int32_t y) {
        const int32_t d = std::max(std::abs(x - kWidth / 2), std::abs(y - kHeight / 2));
        return d / 15 % 2 == 1;
    }));
    // Forty rules of 2200 x 16 pixels, 80 rows apart.
    pages.push_back(DrawPage("forty rules", [](int32_t x, int32_t y) {
        return x >= 140 && x < 2340 && y >= 150 && y < 150 + 40 * 80 && (y - 150) % 80 < 16;
    }));
    // A 12-pixel border 100 pixels in from the edges, around dots on 1 % of
    // the pixels inside.
    uint32_t state = 88675123u;
    pages.push_back(DrawPage("bordered page", [&](int32_t x, int32_t y) {
        const uint32_t dot = NextRandom(&state) % 100;
        if (x < 100 || x >= kWidth - 100 || y < 100 || y >= kHeight - 100) return false;
        const bool border = x < 112 || x >= kWidth - 112 || y < 112 || y >= kHeight - 112;
        return border || dot < 1;
    }));
    // A form: 24 boxes of 1000 x 220 pixels with 8-pixel borders.
    pages.push_back(DrawPage("form of boxes", [](int32_t x, int32_t y) {
        const int32_t column = x < 150 ? -1 : (x - 150) / 1150;
        const int32_t row = y < 150 ? -1 : (y - 150) / 270;
        if (column < 0 || column > 1 || row < 0 || row > 11) return false;
        const int32_t bx = x - 150 - column * 1150;
        const int32_t by = y - 150 - row * 270;
        if (bx >= 1000 || by >= 220) return false;
        return bx < 8 || bx >= 992 || by < 8 || by >= 212;
    }));
    // Large bold print: lines of n-shaped letters, two stems of 16 x 84
    // pixels joined by a bar at the top, whose edges step aside by a pixel
    // on one row in 32, as a scan's do. The letters' outlines hold more
    // column runs longer than 50 pixels than the seed search keeps at once
    // for a pass over the columns (2,539 seeds in all).
    pages.push_back(DrawPage("bold print", [](int32_t x, int32_t y) {
        if (x < 120 || x >= kWidth - 120 || y < 150 || y >= kHeight - 150) return false;
        const int32_t row = (y - 150) % 130;
        const int32_t letter = (x - 120) / 76;
        const int32_t column = (x - 120) % 76;
        if (row >= 84) return false;
        uint32_t mix = static_cast<uint32_t>(y) * 2654435761u ^
                       static_cast<uint32_t>(letter) * 40503u;
        const auto step = [&] {
            const uint32_t r = NextRandom(&mix);
            return r % 32 != 0 ? 0 : r % 64 < 32 ? -1 : 1;
        };
        const int32_t left = 4 + step();
        const int32_t right = 60 + step();
        const int32_t innerLeft = 20 + step();
        const int32_t innerRight = 44 + step();
        if (column < left || column >= right) return false;
        return row < 16 || column < innerLeft || column >= innerRight;
    }));
    return pages;
}

// The median of 101 copies of the page's bytes, the page warm in cache.
double MemcpyNs(const BenchPage &page) {
    std::vector<uint8_t> target(page.bytes.size());
    std::vector<double> nanoseconds;
    for (int i = 0; i < 101; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), page.bytes.data(), page.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto stop = std::chrono::steady_clock::now();
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return nanoseconds[nanoseconds.size() / 2];
}

int Usage() {
    std::fprintf(stderr,
                 "usage: outline_pages [--page NAME | --file IMAGE ...] [--calls N]"
                 " [--per-pixel-calls N] [--max-regions N]\n"
                 "NAME: a page as the table names it, such as \"forty rules\"\n"
                 "IMAGE: an image file the reverse-video tool reads; every page of it\n");
    return 2;
}

// Appends the pages of the image file at path, named by the file (and the
// page's number in a file of several), to pages; false with a message on
// standard error when the file cannot be read.
bool AddFilePages(const std::string &path, std::vector<BenchPage> *pages) {
#ifdef REVERSE_BENCH_READS_FILES
    const reverse_video::ReadResult read = reverse_video::ReadInputPages(path);
    if (read.status != reverse_video::ExitStatus::Ok) {
        std::fprintf(stderr, "outline_pages: %s: %s\n", path.c_str(), read.message.c_str());
        return false;
    }
    for (size_t i = 0; i < read.pages.size(); ++i) {
        reverse_video::PackedPage packed;
        if (!reverse_video::PixToPackedPage(read.pages[i].binary.get(), packed)) {
            std::fprintf(stderr, "outline_pages: %s: out of memory\n", path.c_str());
            return false;
        }
        BenchPage page;
        page.name = read.pages.size() == 1 ? path : path + " #" + std::to_string(i + 1);
        page.width = packed.width;
        page.height = packed.height;
        page.rowBytes = static_cast<int32_t>(packed.rowBytes);
        page.bytes.assign(packed.pixels.begin(), packed.pixels.end());
        page.rows.resize(static_cast<size_t>(packed.height));
        pages->push_back(reverse_bench::CopyPage(page));  // the row table into its bytes
    }
    return true;
#else
    (void)pages;
    std::fprintf(stderr, "outline_pages: %s: built without Leptonica, reads no files\n",
                 path.c_str());
    return false;
#endif
}

}  // namespace

int main(int argc, char **argv) {
    std::string only;
    std::vector<BenchPage> filePages;
    long calls = 31;
    long perPixelCalls = 3;
    long maxRegions = 64;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--page") {
            only = argv[++i];
        } else if (arg == "--file") {
            if (!AddFilePages(argv[++i], &filePages)) return 1;
        } else if (arg == "--calls") {
            calls = std::strtol(argv[++i], nullptr, 10);
            if (calls < 1) return Usage();
        } else if (arg == "--per-pixel-calls") {
            perPixelCalls = std::strtol(argv[++i], nullptr, 10);
            if (perPixelCalls < 1) return Usage();
        } else if (arg == "--max-regions") {
            maxRegions = std::strtol(argv[++i], nullptr, 10);
            if (maxRegions < 1 || maxRegions > 1000000) return Usage();
        } else {
            return Usage();
        }
    }
    if (!only.empty() && !filePages.empty()) return Usage();
    const std::vector<BenchPage> pages = filePages.empty() ? MakePages() : std::move(filePages);
    if (!only.empty() && std::none_of(pages.begin(), pages.end(),
                                      [&](const BenchPage &page) { return page.name == only; }))
        return Usage();
    std::printf("%-18s %10s %10s %8s %13s %9s %7s\n", "page", "memcpy us", "call us",
                "x memcpy", "per-pixel ms", "speed-up", "blocks");
    for (const BenchPage &page : pages) {
        if (!only.empty() && page.name != only) continue;
        const double copy = MemcpyNs(page);
        const auto regions = static_cast<int32_t>(maxRegions);
        const reverse_bench::CallTimes call =
            reverse_bench::TimeCalls(page, calls, ReverseVideo, regions);
        const reverse_bench::CallTimes perPixel = reverse_bench::TimeCalls(
            page, perPixelCalls, reverse::reference::ReverseVideoReference, regions);
        if (call.result != REVERSE_OK || perPixel.result != REVERSE_OK) {
            std::fprintf(stderr, "outline_pages: %s: the call gave %d, the per-pixel form %d\n",
                         page.name.c_str(), call.result, perPixel.result);
            return 1;
        }
        if (call.blocks != perPixel.blocks) {
            std::fprintf(stderr, "outline_pages: %s: the call found %d blocks, the per-pixel "
                         "form %d\n", page.name.c_str(), call.blocks, perPixel.blocks);
            return 1;
        }
        std::printf("%-18s %10.1f %10.1f %8.1f %13.1f %9.1f %3d/%d\n", page.name.c_str(),
                    copy / 1000, call.medianNs / 1000, call.medianNs / copy,
                    perPixel.medianNs / 1e6, perPixel.medianNs / call.medianNs, call.blocks,
                    perPixel.blocks);
    }
    return 0;
}
