// SPDX-License-Identifier: BSD-2-Clause
// Many threads calling ReverseVideo at the same time, on different pages,
// many times over. The library keeps no state and shares nothing between
// calls, so every call must give exactly the result that the same page
// gave when called alone, and ThreadSanitizer (the tsan preset) must see
// no race.
//
// The pages are the fuzzer's seed corpus (blocks that are rewritten,
// decoys that stop at every test, pages of one row, limit values of
// maxRegions) and random drawing programs decoded the same way. Every call
// runs in guarded memory and keeps every property of call_checks.h.
//
// Arguments: --rounds=N calls per thread, --corpus=FOLDER of seed inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/call_checks.h"
#include "fuzz/page_decoder.h"

namespace {

struct StressOptions {
    int rounds = 300;
    std::string corpus;
};

StressOptions &Options() {
    static StressOptions options;
    return options;
}

using reverse_fuzz::CallLayout;
using reverse_fuzz::CallResult;
using reverse_fuzz::DecodedPage;

constexpr int kThreads = 8;
constexpr int kRandomPages = 24;

std::vector<DecodedPage> StressPages() {
    std::vector<DecodedPage> pages;
    std::vector<std::filesystem::path> files;
    if (!Options().corpus.empty())
        for (const auto &entry : std::filesystem::directory_iterator(Options().corpus))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        pages.push_back(reverse_fuzz::DecodePage(
            reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
    }
    // Random programs: a page of 100 to 400 pixels a side, a small limit,
    // and a few hundred bytes of drawing commands.
    std::mt19937 random(2024);
    auto next = [&random] { return static_cast<uint32_t>(random()); };
    for (int i = 0; i < kRandomPages; ++i) {
        std::vector<uint8_t> bytes(300);
        for (uint8_t &b : bytes) b = static_cast<uint8_t>(next());
        const uint32_t width = 100 + next() % 301;
        const uint32_t height = 100 + next() % 301;
        const uint32_t limit = 1 + next() % 8;  // maxRegions 0..7
        bytes[0] = static_cast<uint8_t>(width);
        bytes[1] = static_cast<uint8_t>(width >> 8);
        bytes[2] = static_cast<uint8_t>(height);
        bytes[3] = static_cast<uint8_t>(height >> 8);
        bytes[4] = static_cast<uint8_t>(limit);
        bytes[5] = 0;
        pages.push_back(reverse_fuzz::DecodePage(bytes.data(), bytes.size()));
    }
    return pages;
}

TEST(Stress, ConcurrentCallsOnDifferentPagesGiveTheSerialResults) {
    const std::vector<DecodedPage> pages = StressPages();
    ASSERT_GT(pages.size(), static_cast<size_t>(kRandomPages)) << "no seed corpus read";

    // The serial results, and how many of them rewrite a block: the
    // threads must exercise the inversion, not only the detection.
    std::vector<CallResult> serial;
    int withBlocks = 0;
    for (const DecodedPage &page : pages) {
        serial.push_back(reverse_fuzz::RunGuardedCall(page, CallLayout{}));
        if (serial.back().result == 0 && serial.back().regionCount > 0) ++withBlocks;
    }
    ASSERT_GE(withBlocks, 10);

    // Each thread starts at its own page and walks the list with its own
    // stride, so that at any moment the threads work on different pages.
    const int rounds = Options().rounds;
    std::vector<int> mismatches(kThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            const size_t stride = 2 * static_cast<size_t>(t) + 1;
            for (int round = 0; round < rounds; ++round) {
                const size_t i = (static_cast<size_t>(t) * 7 + static_cast<size_t>(round) * stride) %
                                 pages.size();
                const CallLayout layout{static_cast<uint8_t>(0x11 * (t + 1)), false};
                const CallResult result = reverse_fuzz::RunGuardedCall(pages[i], layout);
                if (!reverse_fuzz::SameResult(result, serial[i])) ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) Options().rounds = std::atoi(arg.c_str() + 9);
        if (arg.rfind("--corpus=", 0) == 0) Options().corpus = arg.substr(9);
    }
    return RUN_ALL_TESTS();
}
