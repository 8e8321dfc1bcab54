// SPDX-License-Identifier: BSD-2-Clause
// reverse-video - runs ReverseVideo on image files: corrects each page's
// reverse-video blocks, prints them, writes the corrected pages and, if
// asked, an overlay picture of what was found. See UsageText() for the
// command line and the exit statuses.
#include "batch.h"
#include "interruption.h"
#include "json_report.h"
#include "options.h"
#include "output_file.h"
#include "tiff_layout.h"

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef REVERSE_VIDEO_VERSION
#define REVERSE_VIDEO_VERSION "unknown"
#endif

namespace {

using namespace reverse_video;

const char *const kTool = "reverse-video";

struct Totals {
    std::size_t files = 0;
    std::size_t pages = 0;
    std::size_t blocks = 0;
    std::size_t failures = 0;
    ExitStatus firstFailure = ExitStatus::Ok;
};

// The name of an input in messages.
std::string Shown(const std::string &input) {
    return IsStandardStream(input) ? "standard input" : input;
}

// The plain-text report: the blocks one per line; with several pages in
// all (a batch or a multi-page file) each page's blocks follow a line
// naming the file and page.
void PrintText(std::FILE *to, const FileReport &report, bool namePages) {
    if (report.status != ExitStatus::Ok) return;
    for (const PageReport &page : report.pages) {
        if (namePages) {
            std::fprintf(to, "%s", Shown(report.input).c_str());
            if (report.pages.size() > 1) std::fprintf(to, " page %d", page.page);
            std::fprintf(to, ": %zu block%s\n", page.blocks.size(), page.blocks.size() == 1 ? "" : "s");
        }
        for (const RegionRect &b : page.blocks) {
            std::fprintf(to, "%d %d %d %d\n", b.left, b.top, b.right, b.bottom);
        }
    }
}

// The report goes to standard output, unless an image does.
class Report {
public:
    explicit Report(bool toStandardError) : to_(toStandardError ? stderr : stdout) {}
    std::FILE *stream() const { return to_; }

    // True while the report can still be written. A report that cannot
    // be written stops the run: a closed pipe on standard output without
    // a word, like other filters; any other failure is said once and makes
    // the exit status 6.
    bool Flush() {
        if (failed_ || OutputClosed()) return false;
        if (std::fflush(to_) == 0 && std::ferror(to_) == 0) return true;
        const int error = errno;
        failed_ = true;
        RequestStop();
        if (to_ == stdout && NoteOutputFailure(error)) return false;
        std::fprintf(stderr, "%s: cannot write the report: %s\n", kTool, std::strerror(error));
        writeFailed_ = true;
        return false;
    }
    bool usable() const { return !failed_ && !OutputClosed(); }
    bool writeFailed() const { return writeFailed_; }

private:
    std::FILE *to_;
    bool failed_ = false;
    bool writeFailed_ = false;
};

// The status of a run that only prints (--help, --version) once what it
// printed is out: a closed pipe ends it like other filters, any other
// failure is said and gives status 6.
int FinishStandardOutput() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return ToInt(ExitStatus::Ok);
    }
    const int error = errno;
    if (NoteOutputFailure(error)) {
        EndForClosedOutput();
    }
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", kTool, std::strerror(error));
    return ToInt(ExitStatus::OutputFailed);
}

}  // namespace

int main(int argc, char **argv) {
    // First of all, so that a signal that comes early finds it.
    const bool watching = StartSignalWatch();
    ToolOptions options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kTool, error.c_str(), kTool);
        return ToInt(ExitStatus::Usage);
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return FinishStandardOutput();
    }
    if (options.version) {
        std::printf("%s %s\n", kTool, REVERSE_VIDEO_VERSION);
        return FinishStandardOutput();
    }

    // The tool reports every failure itself, with the file's name.
    setMsgSeverity(L_SEVERITY_NONE);
    SilenceTiffMessages();
    if (!watching) {
        std::fprintf(stderr, "%s: cannot watch for signals; an interruption may leave "
                             "temporary files\n", kTool);
    }

    BatchPlan plan;
    const ExitStatus planned = PlanJobs(options, plan, error);
    if (planned != ExitStatus::Ok) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        if (planned == ExitStatus::Usage) std::fprintf(stderr, "Try '%s --help'.\n", kTool);
        return ToInt(planned);
    }

    const bool showProgress = plan.batch && isatty(STDERR_FILENO) != 0;
    const bool namePages = plan.batch;
    Report report(IsStandardStream(options.output) || IsStandardStream(options.overlay));
    Totals totals;
    bool firstJson = true;
    if (options.json) std::fprintf(report.stream(), "[\n");
    const auto start = std::chrono::steady_clock::now();
    RunJobs(plan.jobs, options.workers, [&](const FileReport &file) {
        ++totals.files;
        if (OutputClosed()) return;  // the run ends without a word
        for (const std::string &note : file.notes) {
            std::fprintf(stderr, "%s: %s: %s\n", kTool, Shown(file.input).c_str(), note.c_str());
        }
        if (file.status != ExitStatus::Ok) {
            std::fprintf(stderr, "%s: %s: %s\n", kTool, Shown(file.input).c_str(),
                         file.message.c_str());
            ++totals.failures;
            if (totals.firstFailure == ExitStatus::Ok) totals.firstFailure = file.status;
        } else {
            totals.pages += file.pages.size();
            for (const PageReport &page : file.pages) totals.blocks += page.blocks.size();
        }
        if (!report.usable()) return;
        if (options.json) {
            for (const std::string &object : FormatJsonObjects(file)) {
                std::fprintf(report.stream(), "%s  %s", firstJson ? "" : ",\n", object.c_str());
                firstJson = false;
            }
        } else {
            PrintText(report.stream(), file, namePages || file.pages.size() > 1);
        }
        report.Flush();
    }, showProgress);
    if (options.json && report.usable()) {
        std::fprintf(report.stream(), "%s]\n", firstJson ? "" : "\n");
    }
    report.Flush();
    if (OutputClosed()) {
        EndForClosedOutput();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const int signal = InterruptingSignal();
    if (plan.batch || signal != 0) {
        std::string interrupted;
        if (signal != 0) {
            interrupted = std::string("interrupted by ") + SignalName(signal) + ": ";
        }
        const std::string files = signal != 0 ? std::to_string(totals.files) + " of " +
                                                    std::to_string(plan.jobs.size())
                                              : std::to_string(totals.files);
        std::fprintf(stderr, "%s: %s%s file%s, %zu page%s, %zu block%s, %zu failure%s, %.1f pages/s\n",
                     kTool, interrupted.c_str(), files.c_str(),
                     plan.jobs.size() == 1 ? "" : "s", totals.pages,
                     totals.pages == 1 ? "" : "s", totals.blocks, totals.blocks == 1 ? "" : "s",
                     totals.failures, totals.failures == 1 ? "" : "s",
                     seconds > 0.0 ? static_cast<double>(totals.pages) / seconds : 0.0);
    }
    if (signal != 0) {
        return InterruptedStatus(signal);
    }
    if (report.writeFailed() && totals.firstFailure == ExitStatus::Ok) {
        return ToInt(ExitStatus::OutputFailed);
    }
    return ToInt(totals.firstFailure);
}
