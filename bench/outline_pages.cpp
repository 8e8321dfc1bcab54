// SPDX-License-Identifier: BSD-2-Clause
// outline_pages.cpp - the whole call on A4 300-dpi pages whose ink areas
// have long outlines, or very many, against a memcpy of the page and the
// per-pixel form:
//
//   outline_pages [--page NAME] [--calls N] [--per-pixel-calls N]
//
// The trace and the frame test cost a few nanoseconds for each outline
// point the region loop records, whatever the page, so on these pages
// (stripes, rings, rules, borders, dots) the call is bound by them, where
// on the benchmark's pages it is bound by the passes over the mask. None
// of them holds a reverse-video block. Each page is timed with N calls
// (31 by default) and the per-pixel form with 3, each call on a fresh
// copy of the page; the program prints one line per page: the median
// memcpy, the median call, their ratio, the per-pixel form's median, the
// speed-up and the blocks each form found.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "page_generator.h"
#include "reference/reference.h"
#include "reverse.h"
#include "timed_call.h"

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
                 "usage: outline_pages [--page NAME] [--calls N] [--per-pixel-calls N]\n"
                 "NAME: a page as the table names it, such as \"forty rules\"\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::string only;
    long calls = 31;
    long perPixelCalls = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--page") {
            only = argv[++i];
        } else if (arg == "--calls") {
            calls = std::strtol(argv[++i], nullptr, 10);
            if (calls < 1) return Usage();
        } else if (arg == "--per-pixel-calls") {
            perPixelCalls = std::strtol(argv[++i], nullptr, 10);
            if (perPixelCalls < 1) return Usage();
        } else {
            return Usage();
        }
    }
    const std::vector<BenchPage> pages = MakePages();
    if (!only.empty() && std::none_of(pages.begin(), pages.end(),
                                      [&](const BenchPage &page) { return page.name == only; }))
        return Usage();
    std::printf("%-18s %10s %10s %8s %13s %9s %7s\n", "page", "memcpy us", "call us",
                "x memcpy", "per-pixel ms", "speed-up", "blocks");
    for (const BenchPage &page : pages) {
        if (!only.empty() && page.name != only) continue;
        const double copy = MemcpyNs(page);
        const reverse_bench::CallTimes call = reverse_bench::TimeCalls(page, calls, ReverseVideo);
        const reverse_bench::CallTimes perPixel = reverse_bench::TimeCalls(
            page, perPixelCalls, reverse::reference::ReverseVideoReference);
        if (call.result != REVERSE_OK || perPixel.result != REVERSE_OK) {
            std::fprintf(stderr, "outline_pages: %s: the call gave %d, the per-pixel form %d\n",
                         page.name.c_str(), call.result, perPixel.result);
            return 1;
        }
        std::printf("%-18s %10.1f %10.1f %8.1f %13.1f %9.1f %3d/%d\n", page.name.c_str(),
                    copy / 1000, call.medianNs / 1000, call.medianNs / copy,
                    perPixel.medianNs / 1e6, perPixel.medianNs / call.medianNs, call.blocks,
                    perPixel.blocks);
    }
    return 0;
}
