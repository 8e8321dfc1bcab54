// SPDX-License-Identifier: BSD-2-Clause
// The temporary files outputs go through: named beside their destination,
// renamed or removed, and all removed by an immediate exit, after which
// no thread can make another.
#include "temporary_files.h"

#include "tool_harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace tool_tests;
using namespace reverse_video;

TEST(TemporaryFiles, BesideTheDestinationThenRenamedOrRemoved) {
    const std::string folder = FreshFolder();
    std::string kept;
    const int fd = CreateTemporaryBeside(folder + "/page.tif", kept);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "II*", 3), 3);
    close(fd);
    EXPECT_EQ(kept.rfind(folder + "/.page.tif.tmp", 0), 0u) << kept;
    std::string dropped;
    const int other = CreateTemporaryBeside(folder + "/page.tif", dropped);
    ASSERT_GE(other, 0);
    close(other);
    EXPECT_NE(dropped, kept);

    EXPECT_TRUE(CommitTemporary(kept, folder + "/page.tif"));
    DiscardTemporary(dropped);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.tif"});
    EXPECT_EQ(ReadFileBytes(folder + "/page.tif"), "II*");

    // A rename that fails takes its temporary file with it.
    std::string orphan;
    const int third = CreateTemporaryBeside(folder + "/page.png", orphan);
    ASSERT_GE(third, 0);
    close(third);
    EXPECT_FALSE(CommitTemporary(orphan, folder + "/no/such/folder/page.png"));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.tif"});
}

// In a child process, as the signal watch does on a second signal: two
// files in progress, and a thread that tries to start a third once the
// exit has begun. Nothing is left.
TEST(TemporaryFiles, ImmediateExitRemovesEveryOneAndBlocksNewOnes) {
    const std::string folder = FreshFolder();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string first;
        std::string second;
        const bool made = CreateTemporaryBeside(folder + "/a.png", first) >= 0 &&
                          CreateTemporaryBeside(folder + "/b.png", second) >= 0;
        RemoveTemporaryFilesForExit();
        std::thread late([&] {
            std::string third;
            CreateTemporaryBeside(folder + "/c.png", third);
        });
        late.detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child could not make its files";
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

}  // namespace
