// SPDX-License-Identifier: BSD-2-Clause
// reverse-video interrupted: real batches signalled at random moments, and
// a report pipe closed under it. Whatever the moment, no temporary file is
// left, every output there is complete, the finished files are reported
// and the inputs are as they were.
#include "tool_harness.h"

#include "leptonica_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace tool_tests;
using reverse_video::PixHandle;
using Clock = std::chrono::steady_clock;

// The rounds of one test stop after this many, or once this much time has
// gone, whichever comes first. Until the rounds have shown what the test
// needs (a batch stopped part way, say), they go on to the longer bounds:
// a slow machine (a sanitizer build on two busy cores) fits only a round
// or two in the short ones.
constexpr int kMostRounds = 12;
constexpr auto kTimeForRounds = std::chrono::seconds(3);
constexpr int kMostRoundsToFind = 40;
constexpr auto kLongestTimeForRounds = std::chrono::seconds(60);

bool AnotherRound(int round, Clock::time_point roundsStart, bool shown) {
    const Clock::duration spent = Clock::now() - roundsStart;
    if (round < kMostRounds && spent < kTimeForRounds) return true;
    return !shown && round < kMostRoundsToFind && spent < kLongestTimeForRounds;
}

// File name -> content.
using Files = std::map<std::string, std::string>;

Files FolderFiles(const std::string &folder) {
    Files files;
    if (!std::filesystem::exists(folder)) return files;
    for (const std::string &name : FolderEntries(folder)) {
        files[name] = ReadFileBytes(folder + "/" + name);
    }
    return files;
}

// A batch's inputs in folder/inputs: two-page G4 TIFFs and PNGs of test
// pages, enough that a batch on four workers takes a while.
void MakeBatchInputs(const std::string &folder, int count) {
    const std::string inputs = folder + "/inputs";
    std::filesystem::create_directories(inputs);
    for (int i = 0; i < count; ++i) {
        const auto seed = static_cast<unsigned int>(100 + i);
        char name[32];
        if (i % 3 == 0) {
            std::snprintf(name, sizeof name, "page%03d.png", i);
            PixHandle pix(DrawTestPage(900 + i, 800, seed));
            ASSERT_EQ(pixWrite((inputs + "/" + name).c_str(), pix.get(), IFF_PNG), 0);
        } else {
            std::snprintf(name, sizeof name, "page%03d.tif", i);
            Pixa *pages = pixaCreate(2);
            pixaAddPix(pages, DrawTestPage(1200, 900 + i, seed), L_INSERT);
            pixaAddPix(pages, DrawTestPage(700 + i, 1000, seed + 1000), L_INSERT);
            ASSERT_EQ(pixaWriteMultipageTiff((inputs + "/" + name).c_str(), pages), 0);
            pixaDestroy(&pages);
        }
    }
}

// The files a plain report names ("inputs/NAME: ..." or "inputs/NAME page
// N: ..." lines), by their base name.
std::set<std::string> ReportedFiles(const std::string &report) {
    std::set<std::string> names;
    const std::regex heading(R"(^inputs/([^ :]+)(?: page [0-9]+)?: [0-9]+ blocks?$)");
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find('\n', start);
        const std::string line = report.substr(start, end - start);
        std::smatch match;
        if (std::regex_match(line, match, heading)) names.insert(match[1]);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

// No hidden (temporary) file, and every file there is byte for byte the
// one an uninterrupted run wrote, so complete and decodable.
void ExpectOnlyCompleteOutputs(const std::string &folder, const Files &expected,
                               const std::string &round) {
    for (const auto &[name, bytes] : FolderFiles(folder)) {
        EXPECT_NE(name[0], '.') << round << ": temporary file left: " << folder << "/" << name;
        const auto reference = expected.find(name);
        ASSERT_NE(reference, expected.end()) << round << ": unexpected " << name;
        EXPECT_TRUE(bytes == reference->second) << round << ": " << folder << "/" << name
                                                << " is not the complete output";
    }
}

// Random moments to signal a run at, within a window of the time an
// uninterrupted run took. A machine busy with other tests makes runs
// slower or quicker than that one, so the window moves: earlier after a
// signal that came too late for what the test needs, later after one
// that came too early. Every message names the seed.
class SignalMoments {
public:
    SignalMoments(Clock::duration runTime, double from, double to)
        : run_(std::chrono::duration_cast<std::chrono::microseconds>(runTime).count()),
          from_(from), to_(to), seed_(std::random_device()()), random_(seed_) {}

    std::chrono::microseconds Next() {
        std::uniform_real_distribution<double> share(from_, to_);
        return std::chrono::microseconds(static_cast<long>(share(random_) * static_cast<double>(run_)));
    }
    void TooLate() {
        to_ = from_ + (to_ - from_) * 0.6;
        from_ *= 0.6;
    }
    void TooEarly() { from_ = (from_ + to_) / 2; }
    std::string Name(int round) const {
        return "round " + std::to_string(round) + " (seed " + std::to_string(seed_) + ")";
    }

private:
    long run_;
    double from_;
    double to_;
    unsigned int seed_;
    std::mt19937 random_;
};

class ToolInterrupt : public testing::TestWithParam<int> {};

// SIGINT, SIGTERM or SIGHUP at a random moment of a batch: status 128 +
// the signal, the summary marked, the finished files reported and in
// place, nothing else left.
TEST_P(ToolInterrupt, RandomMomentsLeaveNoLitter) {
    const int signal = GetParam();
    const std::string folder = FreshFolder();
    MakeBatchInputs(folder, 48);
    const Files inputs = FolderFiles(folder + "/inputs");
    const std::vector<std::string> arguments{"inputs", "-o", "out", "--overlay", "overlays",
                                             "-j", "4"};

    // An uninterrupted run: the outputs every interrupted one is held to,
    // and how long a batch takes, to spread the signals over it.
    const std::string reference = folder + "/reference";
    std::filesystem::create_directories(reference);
    std::filesystem::create_directory_symlink("../inputs", reference + "/inputs");
    const auto started = Clock::now();
    const ToolRun whole = RunTool(reference, arguments);
    const auto batchTime = Clock::now() - started;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Files outputs = FolderFiles(reference + "/out");
    const Files overlays = FolderFiles(reference + "/overlays");
    ASSERT_EQ(outputs.size(), inputs.size());

    SignalMoments moments(batchTime, 0.0, 0.8);
    int interrupted = 0;
    int stoppedEarly = 0;  // rounds that left files undone
    const auto roundsStart = Clock::now();
    for (int round = 0; AnotherRound(round, roundsStart, interrupted > 0 && stoppedEarly > 0);
         ++round) {
        const std::string name = moments.Name(round);
        const std::string work = folder + "/round" + std::to_string(round);
        std::filesystem::create_directories(work);
        std::filesystem::create_directory_symlink("../inputs", work + "/inputs");
        const StartedTool tool = StartTool(work, arguments);
        ASSERT_GT(tool.pid, 0);
        std::this_thread::sleep_for(moments.Next());
        kill(tool.pid, signal);
        const EndedTool ended = WaitForTool(tool);

        if (ended.status == 0) {
            moments.TooLate();
            // The batch ended before the signal: all of it is there.
            EXPECT_EQ(FolderFiles(work + "/out"), outputs) << name;
        } else if (ended.signal == signal) {
            // The signal came before the tool watched for it, so before
            // it had done anything.
            moments.TooEarly();
            EXPECT_EQ(ended.out, "") << name;
            EXPECT_FALSE(FileExists(work + "/out")) << name;
        } else {
            ++interrupted;
            EXPECT_EQ(ended.status, 128 + signal) << name << ": " << ended.err;
            EXPECT_NE(ended.err.find(std::string("interrupted by SIG") + sigabbrev_np(signal)),
                      std::string::npos)
                << name << ": " << ended.err;
            // The report names exactly the files whose outputs are there.
            std::set<std::string> written;
            for (const auto &entry : FolderFiles(work + "/out")) written.insert(entry.first);
            EXPECT_EQ(ReportedFiles(ended.out), written) << name;
            if (written.size() < outputs.size()) {
                ++stoppedEarly;
            } else {
                moments.TooLate();
            }
        }
        ExpectOnlyCompleteOutputs(work + "/out", outputs, name);
        ExpectOnlyCompleteOutputs(work + "/overlays", overlays, name);
        EXPECT_EQ(FolderFiles(folder + "/inputs"), inputs) << name << ": an input changed";
        if (testing::Test::HasFailure()) break;
        std::filesystem::remove_all(work);
    }
    EXPECT_GT(interrupted, 0) << "no round was interrupted: the batch is too quick";
    EXPECT_GT(stoppedEarly, 0) << "no interrupted batch stopped before its end";
}

INSTANTIATE_TEST_SUITE_P(Signals, ToolInterrupt, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &param) {
                             return std::string("SIG") + sigabbrev_np(param.param);
                         });

// A second SIGINT ends the tool at once, even while it writes a long PDF
// (which is finished, not abandoned, once it is being written): status
// 130 and no temporary file, and a PDF there is whole (pdfinfo reads all
// its pages).
TEST(ToolInterruptAgain, SecondSignalEndsAtOnceWithoutLitter) {
    const std::string folder = FreshFolder();
    {
        PixHandle page(DrawTestPage(2500, 3300, 7));
        Pixa *pages = pixaCreate(12);
        for (int i = 0; i < 12; ++i) pixaAddPix(pages, page.get(), L_COPY);
        ASSERT_EQ(pixaWriteMultipageTiff((folder + "/book.tif").c_str(), pages), 0);
        pixaDestroy(&pages);
    }
    const std::string book = ReadFileBytes(folder + "/book.tif");
    const auto started = Clock::now();
    const ToolRun whole = RunTool(folder, {"book.tif", "-o", "whole.pdf"});
    const auto runTime = Clock::now() - started;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string pdf = ReadFileBytes(folder + "/whole.pdf");
    std::filesystem::remove(folder + "/whole.pdf");

    // The PDF is written last, once every page is corrected.
    SignalMoments moments(runTime, 0.3, 0.95);
    int atOnce = 0;
    const auto roundsStart = Clock::now();
    for (int round = 0; AnotherRound(round, roundsStart, atOnce > 0); ++round) {
        const std::string name = moments.Name(round);
        const StartedTool tool = StartTool(folder, {"book.tif", "-o", "book.pdf"});
        ASSERT_GT(tool.pid, 0);
        std::this_thread::sleep_for(moments.Next());
        kill(tool.pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(tool.pid, SIGINT);
        const EndedTool ended = WaitForTool(tool);
        EXPECT_TRUE(ended.status == 0 || ended.status == 130 || ended.signal == SIGINT)
            << name << ": " << ended.err;
        if (ended.err.find("interrupted again") != std::string::npos) {
            ++atOnce;
        } else if (ended.status == 0) {
            moments.TooLate();
        } else {
            moments.TooEarly();  // abandoned before its PDF was begun
        }
        const std::vector<std::string> left = FolderEntries(folder);
        for (const std::string &entry : left) {
            EXPECT_NE(entry[0], '.') << name << ": temporary file left: " << entry;
        }
        if (FileExists(folder + "/book.pdf")) {
            // A PDF states when it was made, so only its length and pages
            // are compared.
            EXPECT_EQ(ReadFileBytes(folder + "/book.pdf").size(), pdf.size()) << name;
            EXPECT_NE(CommandOutput(folder, "pdfinfo book.pdf").find("Pages:           12\n"),
                      std::string::npos)
                << name << ": book.pdf is not whole";
            std::filesystem::remove(folder + "/book.pdf");
        }
        EXPECT_TRUE(ReadFileBytes(folder + "/book.tif") == book) << name << ": the input changed";
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_GT(atOnce, 0) << "no second signal came while the PDF was being written";
}

// Standard output closed under the tool (a pipe whose reader is gone, as
// after "| head"): it ends by SIGPIPE like other filters, says nothing,
// and leaves only complete outputs. With SIGPIPE ignored by its parent,
// the failure is reported with status 6 instead, as any other failure to
// write standard output is.
TEST(ToolClosedOutput, EndsLikeAFilterWithoutLitter) {
    const std::string folder = FreshFolder();
    MakeBatchInputs(folder, 24);
    const Files inputs = FolderFiles(folder + "/inputs");
    const ToolRun whole = RunTool(folder, {"inputs", "-o", "reference"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Files outputs = FolderFiles(folder + "/reference");

    for (const bool ignored : {false, true}) {
        for (const bool json : {false, true}) {
            const std::string name = std::string(ignored ? "SIGPIPE ignored" : "SIGPIPE default") +
                                     (json ? ", --json" : ", plain");
            std::filesystem::remove_all(folder + "/out");
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            close(ends[0]);  // no reader: the first write fails
            std::vector<std::string> arguments{"inputs", "-o", "out", "-j", "4"};
            if (json) arguments.emplace_back("--json");
            // An ignored signal stays ignored across exec.
            const auto previous = std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            const StartedTool tool = StartTool(folder, arguments, ends[1]);
            std::signal(SIGPIPE, previous);
            close(ends[1]);
            const EndedTool ended = WaitForTool(tool);
            if (ignored) {
                EXPECT_EQ(ended.status, 6) << name << ": " << ended.err;
                EXPECT_NE(ended.err.find("cannot write the report: Broken pipe"), std::string::npos)
                    << name << ": " << ended.err;
            } else {
                EXPECT_EQ(ended.signal, SIGPIPE) << name << ": status " << ended.status;
                EXPECT_EQ(ended.err, "") << name;
            }
            ExpectOnlyCompleteOutputs(folder + "/out", outputs, name);
            EXPECT_LT(FolderEntries(folder + "/out").size(), outputs.size())
                << name << ": the batch went on after its report was closed";
            EXPECT_EQ(FolderFiles(folder + "/inputs"), inputs) << name;
        }
    }

    // The same holds for the help text, and a full disk is said.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const StartedTool help = StartTool(folder, {"--help"}, ends[1]);
    close(ends[1]);
    const EndedTool closed = WaitForTool(help);
    EXPECT_EQ(closed.signal, SIGPIPE) << "status " << closed.status;
    EXPECT_EQ(closed.err, "");
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"inputs/page000.png"}}) {
        const EndedTool ended = WaitForTool(StartTool(folder, arguments, full));
        EXPECT_EQ(ended.status, 6) << arguments[0];
        EXPECT_NE(ended.err.find("No space left on device"), std::string::npos) << ended.err;
    }
    close(full);
}

}  // namespace
