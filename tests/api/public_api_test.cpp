// SPDX-License-Identifier: BSD-2-Clause
// The library as a host sees it: the shared object, its one exported
// function, the two records of fixed layout, a C caller, and calls from
// several threads at once.
#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reverse.h"
#include "support/driver_pages.h"
#include "support/test_bitmap.h"

extern "C" {
// Checks ReverseVideo from the caller's side, comparing its results with pages and rectangles
// computed by the test helpers. Most tests draw blocks on a clear page, keep a copy, make the call
// and compare the page, the reported entries and the count with that copy. Because a call rewrites
// the page in place, an untouched copy has to be taken beforehand. The thread test first records
// single-threaded results and then repeats the same scenes in parallel, while the last test looks
// up the loaded library on disk and lists its dynamic symbols.
void ReverseLayoutSeenFromC(size_t out[14]);
// C linkage carries no parameter types, so the linker cannot notice a mismatch: these two
// declarations must be kept in step by hand with the definitions in c_caller.c.
int ReverseCallFromC(unsigned char **rows, int32_t width, int32_t height, int32_t maxRegions,
                     RegionRect *regions, int32_t *regionCount);
}

namespace reverse_test {
namespace {

// Starts from an all-clear page and gives each block its list index as seed, so two blocks on one
// page are drawn with different seeds.
TestBitmap PageWithBlocks(int32_t width, int32_t height, const std::vector<Box> &blocks) {
    TestBitmap page(width, height, false);
    uint32_t seed = 0;
    for (const Box &b : blocks) DrawReverseBlock(page, b, seed++);
    return page;
}

// ---------------------------------------------------------------------
// Records and the C caller.

TEST(PublicApi, RecordLayoutIsFixedInCAndCpp) {
    // These numbers hold for 8-byte pointers: rows at 16 ends at 24, where reserved2 starts, and
    // regions at 40 ends the record at 48. The order is the one ReverseLayoutSeenFromC fills in.
    const size_t expected[14] = {16, 0, 4, 8, 12, 48, 0, 4, 8, 16, 24, 32, 36, 40};
    const size_t cpp[14] = {sizeof(RegionRect),
                            offsetof(RegionRect, left),
                            offsetof(RegionRect, top),
                            offsetof(RegionRect, right),
                            offsetof(RegionRect, bottom),
                            sizeof(ReverseVideoPage),
                            offsetof(ReverseVideoPage, width),
                            offsetof(ReverseVideoPage, height),
                            offsetof(ReverseVideoPage, reserved1),
                            offsetof(ReverseVideoPage, rows),
                            offsetof(ReverseVideoPage, reserved2),
                            offsetof(ReverseVideoPage, maxRegions),
                            offsetof(ReverseVideoPage, regionCount),
                            offsetof(ReverseVideoPage, regions)};
    size_t c[14] = {};
    ReverseLayoutSeenFromC(c);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(cpp[i], expected[i]) << "entry " << i;
        EXPECT_EQ(c[i], expected[i]) << "entry " << i;
    }
    // The offsets alone would not settle the size of reserved1: a 4-byte field at 8 followed by
    // padding would still leave rows at 16.
    EXPECT_EQ(sizeof(ReverseVideoPage{}.reserved1), 8u);
    EXPECT_EQ(sizeof(ReverseVideoPage{}.reserved2), 8u);
}

TEST(PublicApi, CallerWrittenInCGetsTheBlockRewritten) {
    const Box block{20, 20, 279, 129};
    const TestBitmap original = PageWithBlocks(300, 200, {block});
    TestBitmap page = original;
    RegionRect regions[3] = {kSentinelRect, kSentinelRect, kSentinelRect};
    // A meaningless negative count goes in, so the 1 expected afterwards must have been written by
    // the library.
    int32_t count = -5;
    // The limit is 2 but the array has three entries: regions[1] is allowed yet unused, and
    // regions[2] lies past the limit. Both must keep their sentinel.
    EXPECT_EQ(ReverseCallFromC(page.rows(), page.width(), page.height(), 2, regions, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ToTuple(regions[0]), ReportedRect(block));
    EXPECT_TRUE(IsSentinel(regions[1]));
    EXPECT_TRUE(IsSentinel(regions[2]));
    EXPECT_EQ(PageDifference(page, ExpectedPage(original, {block}, 1)), "");

    // Out of range from C: a negative height is refused, count untouched.
    count = 6;
    EXPECT_EQ(ReverseCallFromC(page.rows(), 300, -1, 2, regions, &count), REVERSE_NO_MEMORY);
    EXPECT_EQ(count, 6);
}

// The library writes regionCount and the entries it reports, and nothing
// else of the record or around it, on every path.
TEST(PublicApi, WritesNoFieldButRegionCount) {
    const Box block{20, 20, 279, 129};
    const TestBitmap original = PageWithBlocks(300, 200, {block});
    const struct {
        const char *name;
        int32_t width, height, maxRegions;
        int result;
        int32_t count;
    } cases[] = {{"one block", 300, 200, 4, 0, 1},   {"no room", 300, 200, 0, 0, 0},
                 {"no block", 300, 20, 4, 0, 0},     {"negative height", 300, -3, 4, 4, 55},
                 {"negative width", -3, 200, 4, 4, 55}, {"negative limit", 300, 200, -2, 4, 55},
                 {"empty page", 0, 0, 4, 0, 0}};
    // Only the numbers handed over vary; the bitmap stays 300 by 200. With height 20 the rows
    // passed are 0 to 19, which end just above the block's top row 20, so nothing is found. An
    // expected count of 55 is the preset value, meaning the call must leave the field alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap page = original;
        RegionRect regions[6];
        for (RegionRect &r : regions) r = kSentinelRect;

        // The record with guard bytes on both sides, every byte patterned.
        struct Guarded {
            unsigned char before[16];
            ReverseVideoPage record;
            unsigned char after[16];
        } memory;
        // 16 + 48 + 16 = 80 shows that the struct has no padding, so the byte comparison below
        // covers only guards and record fields.
        static_assert(sizeof memory == 80);
        unsigned char bytes[sizeof memory];
        // The values run from 0x40 to 0x8F without repeating, so a byte copied from elsewhere in
        // the struct shows up as well as one that was cleared.
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(0x40 + i);
        std::memcpy(&memory, bytes, sizeof memory);
        memory.record.width = c.width;
        memory.record.height = c.height;
        memory.record.rows = page.rows();
        memory.record.maxRegions = c.maxRegions;
        memory.record.regionCount = 55;
        // The library gets the array from its second entry on, which leaves regions[0] as a guard
        // in front. Its entry 0 is therefore regions[1] here.
        memory.record.regions = regions + 1;
        // The snapshot is taken after the inputs are set, so it holds them together with the
        // pattern left in the reserved fields.
        std::memcpy(bytes, &memory, sizeof memory);

        EXPECT_EQ(ReverseVideo(&memory.record), c.result);
        EXPECT_EQ(memory.record.regionCount, c.count);
        unsigned char now[sizeof memory];
        std::memcpy(now, &memory, sizeof memory);
        // 16 guard bytes plus offset 36 give 52, so bytes 52 to 55 are the four that may change.
        const size_t countAt = 16 + offsetof(ReverseVideoPage, regionCount);
        for (size_t i = 0; i < sizeof now; ++i) {
            if (i < countAt || i >= countAt + 4) {
                EXPECT_EQ(now[i], bytes[i]) << "byte " << i;
            }
        }
        EXPECT_TRUE(IsSentinel(regions[0]));
        for (int32_t i = c.count > 0 ? c.count + 1 : 1; i < 6; ++i)
            EXPECT_TRUE(IsSentinel(regions[i])) << "entry " << i;
        EXPECT_TRUE(page.GuardsIntact());
    }
}

// Refusals that the header documents for records that cannot be worked on.
TEST(PublicApi, RefusesRecordsItCannotWorkOn) {
    EXPECT_EQ(ReverseVideo(nullptr), REVERSE_NO_MEMORY);
    TestBitmap page = PageWithBlocks(300, 200, {{20, 20, 279, 129}});
    const TestBitmap original = page;
    EXPECT_EQ(CallReverseVideo({300, 200, nullptr, 4, 9}).result, REVERSE_NO_MEMORY);
    // Built by hand to pass a null regions pointer while the limit is 4; the rows are valid, so
    // the page can be checked for changes afterwards.
    ReverseVideoPage record{};
    record.width = 300;
    record.height = 200;
    record.rows = page.rows();
    record.maxRegions = 4;
    record.regionCount = 9;
    record.regions = nullptr;
    EXPECT_EQ(ReverseVideo(&record), REVERSE_NO_MEMORY);
    EXPECT_EQ(record.regionCount, 9);
    EXPECT_EQ(PageDifference(page, original), "");
}

// ---------------------------------------------------------------------
// Threads.

Scene ThreadScene(int32_t t) {
    // Both blocks shift with t but keep their size. At t = 7 they reach columns 294 and 197, still
    // left of the filled rectangle at 330 and the text at 320, so the parts do not overlap for the
    // eight threads used.
    Scene scene{TestBitmap(480, 330, false),
                {{20 + 5 * t, 20 + 2 * t, 259 + 5 * t, 119 + 2 * t},
                 {30 + 4 * t, 150 + 2 * t, 169 + 4 * t, 299 + 2 * t}}};
    uint32_t seed = static_cast<uint32_t>(t);
    for (const Box &b : scene.blocks) DrawReverseBlock(scene.page, b, seed++);
    scene.page.Fill(330, 20, 459, 99, true);  // no paper inside: not rewritten
    DrawText(scene.page, 320, 200, 14, static_cast<uint32_t>(t));
    return scene;
}

TEST(PublicApi, ConcurrentCallsGiveTheSerialResults) {
    constexpr int32_t kThreads = 8;
    constexpr int kCallsPerThread = 30;
    std::vector<Scene> scenes;
    std::vector<CallOutcome> serial;
    std::vector<TestBitmap> serialPages;
    for (int32_t t = 0; t < kThreads; ++t) {
        scenes.push_back(ThreadScene(t));
        TestBitmap page = scenes.back().page;
        serial.push_back(CallReverseVideo(page, 4));
        // These assertions leave the test on failure, which is harmless here because no thread has
        // been started yet; destroying a joinable std::thread would end the process.
        ASSERT_EQ(serial.back().result, 0);
        ASSERT_EQ(serial.back().rects, ReportedRects(scenes.back().blocks, 2)) << "thread " << t;
        ASSERT_EQ(PageDifference(page, ExpectedPage(scenes.back().page, scenes.back().blocks, 2)),
                  "")
            << "thread " << t;
        serialPages.push_back(page);
    }

    // Each thread increments only its own element, and the main thread reads them after the joins,
    // so no lock is needed. The scenes and serial results are only read while the threads run.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            const size_t i = static_cast<size_t>(t);
            for (int call = 0; call < kCallsPerThread; ++call) {
                // Each call needs a fresh copy, since the previous one has already rewritten its
                // page.
                TestBitmap page = scenes[i].page;
                const CallOutcome out = CallReverseVideo(page, 4);
                const bool same = out.result == serial[i].result &&
                                  out.regionCount == serial[i].regionCount &&
                                  out.rects == serial[i].rects && out.recordIntact &&
                                  out.otherEntriesIntact && page == serialPages[i];
                if (!same) ++mismatches[i];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int32_t t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

// ---------------------------------------------------------------------
// The shared object's exports (the Windows DLL's are checked from its
// export table and by a host that loads it by name, tests/platform/).
#if !defined(_WIN32)

std::string LibraryPath() {
    auto function = &ReverseVideo;
    void *address = nullptr;
    static_assert(sizeof address == sizeof function);
    // The pointer's bytes are copied because a function pointer has no portable cast to void*; the
    // size check above makes the copy exact.
    std::memcpy(&address, &function, sizeof address);
    Dl_info info{};
    // dladdr returns 0 on failure, and the caller sees that as an empty path.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

TEST(PublicApi, SharedObjectExportsReverseVideoAndNothingElseOfItsOwn) {
    const std::string path = LibraryPath();
    ASSERT_FALSE(path.empty()) << "dladdr found no object for ReverseVideo";
    ASSERT_NE(path.find("libReverse"), std::string::npos) << path;

    // RTLD_NOLOAD yields a handle only if the object is already in the process, so the lookup
    // cannot load a second copy. It still adds a reference, which dlclose gives back.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
    void *found = dlsym(handle, "ReverseVideo");
    auto function = &ReverseVideo;
    void *address = nullptr;
    std::memcpy(&address, &function, sizeof address);
    EXPECT_EQ(found, address);
    dlclose(handle);

    if (std::system("nm --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "nm is not available";
    // -D reads the dynamic symbol table and --defined-only drops the symbols the library merely
    // imports.
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string value, type, name;
        if (!(fields >> value >> type >> name)) continue;
        if (type == "A") continue;  // version definitions, not symbols
        // A versioned name is cut at its first @, so ReverseVideo@@V becomes ReverseVideo; without
        // an @, find gives npos and the whole name is kept.
        names.insert(name.substr(0, name.find('@')));
    }
    // A failed nm could leave the list short, so its exit status is checked as well as the names.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(names, std::set<std::string>{"ReverseVideo"});
}
#endif  // !_WIN32

}  // namespace
}  // namespace reverse_test
