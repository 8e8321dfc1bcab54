// SPDX-License-Identifier: BSD-2-Clause
// call_timer.cpp - how long one ReverseVideo call takes on a benchmark
// page, built natively and to WebAssembly alike, so that
// bench/wasm_speed.mjs can compare the two builds on the same page:
//
//   call_timer [--page 300dpi/blocks] [--calls N] [--write-page FILE.pbm]
//
// The page is drawn by page_generator.cpp. Each call gets a fresh copy of
// it, made outside the timed part. The program prints one line of JSON:
// the page's name and size, an FNV-1a digest of its bytes (to show that
// two builds drew the same page), the blocks found, and the median and
// least time of a call in nanoseconds. --write-page also writes the page
// as a binary PBM file, for timing other callers on it.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "page_generator.h"
#include "reverse.h"
#include "timed_call.h"

namespace {

using reverse_bench::BenchPage;
using reverse_bench::PageKind;

uint64_t Digest(const std::vector<uint8_t> &bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool ParsePage(const std::string &name, PageKind *kind, int32_t *dpi) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) return false;
    const std::string resolution = name.substr(0, slash);
    const std::string kindName = name.substr(slash + 1);
    if (resolution == "300dpi") {
        *dpi = 300;
    } else if (resolution == "600dpi") {
        *dpi = 600;
    } else {
        return false;
    }
    for (const PageKind known : reverse_bench::kPageKinds) {
        if (kindName == reverse_bench::KindName(known)) {
            *kind = known;
            return true;
        }
    }
    return false;
}

bool WritePbm(const BenchPage &page, const char *path) {
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P4\n%d %d\n", page.width, page.height);
    const bool written =
        std::fwrite(page.bytes.data(), 1, page.bytes.size(), file) == page.bytes.size();
    return std::fclose(file) == 0 && written;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: call_timer [--page 300dpi|600dpi/KIND] [--calls N] "
                 "[--write-page FILE.pbm]\n"
                 "KIND: blank, text, blocks, speckled, halftone, curved or border\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::string pageName = "300dpi/blocks";
    long calls = 30;
    const char *writePage = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--page") {
            pageName = argv[++i];
        } else if (arg == "--calls") {
            calls = std::strtol(argv[++i], nullptr, 10);
            if (calls < 1) return Usage();
        } else if (arg == "--write-page") {
            writePage = argv[++i];
        } else {
            return Usage();
        }
    }
    PageKind kind{};
    int32_t dpi = 0;
    if (!ParsePage(pageName, &kind, &dpi)) return Usage();

    const BenchPage original = reverse_bench::MakePage(kind, dpi);
    if (writePage != nullptr && !WritePbm(original, writePage)) {
        std::perror(writePage);
        return 1;
    }

    const reverse_bench::CallTimes times = reverse_bench::TimeCalls(original, calls, ReverseVideo);
    if (times.result != REVERSE_OK) {
        std::fprintf(stderr, "call_timer: ReverseVideo gave %d\n", times.result);
        return 1;
    }
    std::printf("{\"page\": \"%s\", \"width\": %d, \"height\": %d, \"digest\": \"%016" PRIx64
                "\", \"blocks\": %d, \"calls\": %ld, \"medianNs\": %.0f, \"leastNs\": %.0f}\n",
                pageName.c_str(), original.width, original.height, Digest(original.bytes),
                times.blocks, calls, times.medianNs, times.leastNs);
    return 0;
}
