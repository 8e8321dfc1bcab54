// SPDX-License-Identifier: BSD-2-Clause
// tool_harness.cpp - process running, files and direct library calls.
#include "tool_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace tool_tests {

namespace {

// Single quotes keep the shell from expanding anything inside them, and only a quote itself needs
// care: it closes the string, adds an escaped quote and opens the string again. So it's becomes
// 'it'\''s'.
std::string Quoted(const std::string &text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

// Goes through the shell and returns once the tool has ended. The two capture files have fixed
// names in folder, so runs sharing a folder must not overlap. They are removed before returning,
// so a later listing of the folder does not show them.
ToolRun RunTool(const std::string &folder, const std::vector<std::string> &arguments,
                const std::string &standardInput) {
    const std::string outPath = folder + "/.stdout";
    const std::string errPath = folder + "/.stderr";
    std::string command = "cd " + Quoted(folder) + " && " + Quoted(REVERSE_VIDEO_TOOL);
    for (const std::string &argument : arguments) {
        command += " " + Quoted(argument);
    }
    // The shell opens these redirections after the cd, so a relative standardInput is looked up in
    // folder.
    command += " >" + Quoted(outPath) + " 2>" + Quoted(errPath) + " <" +
               Quoted(standardInput.empty() ? "/dev/null" : standardInput);
    const int raw = std::system(command.c_str());
    ToolRun run;
    // std::system gives a wait status, not an exit code: exit 6 arrives as 6 << 8 on Linux, and
    // WEXITSTATUS takes the 6 back out.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

// Spawns the tool without a shell between, so pid is the tool's own and a signal sent there
// reaches it. Each successful start needs one WaitForTool, which reaps the process and removes the
// capture files. A descriptor passed in stays the caller's to close.
StartedTool StartTool(const std::string &folder, const std::vector<std::string> &arguments,
                      int standardOutput) {
    StartedTool tool;
    tool.outPath = standardOutput < 0 ? folder + "/.stdout" : std::string();
    tool.errPath = folder + "/.stderr";
    std::vector<std::string> words{REVERSE_VIDEO_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // argv points into words, so words must be complete before this loop and outlive the spawn;
    // adding to it later could move the strings.
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added, so the test program's own working
    // folder never changes.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (standardOutput < 0) {
        posix_spawn_file_actions_addopen(&actions, 1, tool.outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        // The copy made as descriptor 1 does not carry close-on-exec, so a descriptor opened with
        // O_CLOEXEC still reaches the tool.
        posix_spawn_file_actions_adddup2(&actions, standardOutput, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, tool.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The tool starts with the default signal actions, whatever the test
    // program has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask keeps signals blocked in the calling thread from staying blocked in the tool.
    // Ignored signals are still inherited as ignored, which the SIGPIPE test relies on.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int failure = posix_spawn(&tool.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failure, 0) << "cannot start " << REVERSE_VIDEO_TOOL;
    // With -1, WaitForTool skips the wait. Callers must check pid before kill, because kill(-1,
    // ...) signals every process it may.
    if (failure != 0) tool.pid = -1;
    return tool;
}

// Blocks until the tool ends. A tool killed by SIGINT gives status -1 and signal 2; one that
// catches it and exits with 130 gives status 130 and signal 0.
EndedTool WaitForTool(const StartedTool &tool) {
    EndedTool ended;
    int raw = 0;
    if (tool.pid > 0 && waitpid(tool.pid, &raw, 0) == tool.pid) {
        if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
        if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
    }
    // An empty outPath means the output went to the caller's descriptor, so out stays empty.
    if (!tool.outPath.empty()) {
        ended.out = ReadFileBytes(tool.outPath);
        std::filesystem::remove(tool.outPath);
    }
    ended.err = ReadFileBytes(tool.errPath);
    std::filesystem::remove(tool.errPath);
    return ended;
}

// The command is passed unquoted so that it can use shell syntax. The redirection binds to its
// last simple command only.
std::string CommandOutput(const std::string &folder, const std::string &command) {
    const std::string captured = folder + "/.captured";
    const int status =
        std::system(("cd " + Quoted(folder) + " && " + command + " >.captured 2>&1").c_str());
    std::string text = ReadFileBytes(captured);
    std::filesystem::remove(captured);
    EXPECT_EQ(status, 0) << command << ":\n" << text;
    return status == 0 ? text : std::string();
}

// Works only inside a running test, since the folder is named after it; a second call in the same
// test wipes what the first one held.
std::string FreshFolder() {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in their names, which would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path folder = std::filesystem::path(TOOL_TEST_ROOT) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string ExamplesFolder() { return EXAMPLES_FOLDER; }

// A file that cannot be opened reads as "", just like an empty one; FileExists tells them apart.
std::string ReadFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool FileExists(const std::string &path) { return std::filesystem::exists(path); }

// Hidden names are included, which the checks for leftover temporary files need. Directory order
// is unspecified, hence the sort. A missing folder throws.
std::vector<std::string> FolderEntries(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Corrected CorrectDirectly(const reverse_video::PackedPage &page) {
    Corrected corrected;
    corrected.page.width = page.width;
    corrected.page.height = page.height;
    corrected.page.rowBytes = page.rowBytes;
    corrected.page.pixels = page.pixels;
    corrected.page.rows.resize(page.rows.size());
    for (std::size_t y = 0; y < static_cast<std::size_t>(page.height); ++y) {
        // Row pointers are rebuilt for the new page; those of the argument would lead ReverseVideo
        // to the caller's pixels. With rowBytes 4, row 2 starts at byte 8.
        corrected.page.rows[y] = corrected.page.pixels.data() + y * page.rowBytes;
    }
    std::vector<RegionRect> regions(64);
    ReverseVideoPage record{};
    record.width = page.width;
    record.height = page.height;
    record.rows = corrected.page.rows.data();
    // Must equal the length of regions, which ReverseVideo fills.
    record.maxRegions = 64;
    record.regions = regions.data();
    EXPECT_EQ(ReverseVideo(&record), REVERSE_OK);
    corrected.blocks.assign(regions.begin(), regions.begin() + record.regionCount);
    return corrected;
}

// The same size and seed draw the same page, as mt19937's sequence is fixed by the standard. The
// caller owns the Pix.
Pix *DrawTestPage(int width, int height, unsigned int seed) {
    Pix *pix = pixCreate(width, height, 1);
    std::mt19937 random(seed);
    auto fill = [&](int x, int y, int w, int h, bool ink) {
        pixRasterop(pix, x, y, w, h, ink ? PIX_SET : PIX_CLR, nullptr, 0, 0);
    };
    // The block: a dark ground with light bars, about a fifth paper.
    const int blockWidth = width - 60;
    fill(30, 20, blockWidth, 140, true);
    // For width 900 the ground spans columns 30 to 869 and the bars start at 50, 80 and so on up
    // to 830, leaving a dark margin at the right.
    for (int x = 50; x + 12 < 30 + blockWidth - 20; x += 30) {
        fill(x, 45, 12, 90, false);
    }
    // Thin strokes (thinner than the library's 10-pixel runs) under it.
    const auto strokeColumns = static_cast<unsigned int>(std::max(1, width - 8));
    const auto strokeRows = static_cast<unsigned int>(std::max(1, height - 190));
    for (int i = 0; i < 300 && height > 182; ++i) {
        const int x = static_cast<int>(random() % strokeColumns);
        const int y = 180 + static_cast<int>(random() % strokeRows);
        fill(x, y, 1 + static_cast<int>(random() % 7), 2, true);
    }
    fill(width - 1, 0, 1, height, true);
    return pix;
}

reverse_video::PackedPage PackedOf(Pix *pix) {
    reverse_video::PackedPage page;
    EXPECT_TRUE(reverse_video::PixToPackedPage(pix, page));
    return page;
}

reverse_video::PackedPage ReadPackedPage(const std::string &path, int pageIndex) {
    reverse_video::PackedPage page;
    l_int32 format = IFF_UNKNOWN;
    findFileFormat(path.c_str(), &format);
    const bool tiff = L_FORMAT_IS_TIFF(format);
    // pageIndex counts from 0. Other formats hold one page here, so a higher index gives null and
    // a test failure.
    Pix *pix = tiff ? pixReadTiff(path.c_str(), pageIndex)
                    : pageIndex == 0 ? pixRead(path.c_str()) : nullptr;
    EXPECT_NE(pix, nullptr) << path << " page " << pageIndex;
    if (pix != nullptr) {
        EXPECT_EQ(pixGetDepth(pix), 1) << path;
        // A colormap may map bit 0 to black, so the bits alone do not tell ink from paper. The
        // clone is a second reference, which lets both branches end in the same two pixDestroy
        // calls.
        Pix *binary = pixGetColormap(pix) != nullptr ? pixRemoveColormap(pix, REMOVE_CMAP_TO_BINARY)
                                                     : pixClone(pix);
        EXPECT_TRUE(reverse_video::PixToPackedPage(binary, page)) << path;
        pixDestroy(&binary);
        pixDestroy(&pix);
    }
    return page;
}

std::string BlockLines(const std::vector<RegionRect> &blocks) {
    std::string lines;
    for (const RegionRect &b : blocks) {
        lines += std::to_string(b.left) + " " + std::to_string(b.top) + " " +
                 std::to_string(b.right) + " " + std::to_string(b.bottom) + "\n";
    }
    return lines;
}

bool SamePixels(const reverse_video::PackedPage &a, const reverse_video::PackedPage &b) {
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    const std::size_t fullBytes = static_cast<std::size_t>(a.width) / 8;
    const unsigned int rest = static_cast<unsigned int>(a.width) % 8;
    // Pixels fill a byte from its high bit. For width 13, fullBytes is 1, rest is 5 and the mask
    // is 0xF8, the top five bits.
    const auto lastMask = static_cast<unsigned char>(0xFFu << (8 - rest));
    for (std::size_t y = 0; y < static_cast<std::size_t>(a.height); ++y) {
        if (!std::equal(a.rows[y], a.rows[y] + fullBytes, b.rows[y])) {
            return false;
        }
        // When rest is 0 the row has no partial byte, and the check avoids reading past its last
        // pixel.
        if (rest != 0 && ((a.rows[y][fullBytes] ^ b.rows[y][fullBytes]) & lastMask) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace tool_tests
