// SPDX-License-Identifier: BSD-2-Clause
// reverse-video - runs ReverseVideo on image files: corrects each page's
// reverse-video blocks, prints them, writes the corrected pages and, if
// asked, an overlay picture of what was found. See UsageText() for the
// command line and the exit statuses.
#include "batch.h"
#include "json_report.h"
#include "options.h"
#include "tiff_layout.h"

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// The plain-text report: the blocks one per line; with several pages in
// all (a batch or a multi-page file) each page's blocks follow a line
// naming the file and page.
void PrintText(const FileReport &report, bool namePages) {
    if (report.status != ExitStatus::Ok) return;
    for (const PageReport &page : report.pages) {
        if (namePages) {
            std::printf("%s", report.input.c_str());
            if (report.pages.size() > 1) std::printf(" page %d", page.page);
            std::printf(": %zu block%s\n", page.blocks.size(), page.blocks.size() == 1 ? "" : "s");
        }
        for (const RegionRect &b : page.blocks) {
            std::printf("%d %d %d %d\n", b.left, b.top, b.right, b.bottom);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    ToolOptions options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kTool, error.c_str(), kTool);
        return ToInt(ExitStatus::Usage);
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return ToInt(ExitStatus::Ok);
    }
    if (options.version) {
        std::printf("%s %s\n", kTool, REVERSE_VIDEO_VERSION);
        return ToInt(ExitStatus::Ok);
    }

    // The tool reports every failure itself, with the file's name.
    setMsgSeverity(L_SEVERITY_NONE);
    SilenceTiffMessages();

    BatchPlan plan;
    const ExitStatus planned = PlanJobs(options, plan, error);
    if (planned != ExitStatus::Ok) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return ToInt(planned);
    }

    const bool showProgress = plan.batch && isatty(STDERR_FILENO) != 0;
    bool namePages = plan.batch;
    Totals totals;
    bool firstJson = true;
    if (options.json) std::printf("[\n");
    const auto start = std::chrono::steady_clock::now();
    RunJobs(plan.jobs, options.workers, [&](const FileReport &report) {
        ++totals.files;
        for (const std::string &note : report.notes) {
            std::fprintf(stderr, "%s: %s: %s\n", kTool, report.input.c_str(), note.c_str());
        }
        if (report.status != ExitStatus::Ok) {
            std::fprintf(stderr, "%s: %s: %s\n", kTool, report.input.c_str(), report.message.c_str());
            ++totals.failures;
            if (totals.firstFailure == ExitStatus::Ok) totals.firstFailure = report.status;
        } else {
            totals.pages += report.pages.size();
            for (const PageReport &page : report.pages) totals.blocks += page.blocks.size();
        }
        if (options.json) {
            for (const std::string &object : FormatJsonObjects(report)) {
                std::printf("%s  %s", firstJson ? "" : ",\n", object.c_str());
                firstJson = false;
            }
        } else {
            PrintText(report, namePages || report.pages.size() > 1);
        }
        std::fflush(stdout);
    }, showProgress);
    if (options.json) std::printf("%s]\n", firstJson ? "" : "\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (plan.batch) {
        std::fprintf(stderr, "%s: %zu file%s, %zu page%s, %zu block%s, %zu failure%s, %.1f pages/s\n",
                     kTool, totals.files, totals.files == 1 ? "" : "s", totals.pages,
                     totals.pages == 1 ? "" : "s", totals.blocks, totals.blocks == 1 ? "" : "s",
                     totals.failures, totals.failures == 1 ? "" : "s",
                     seconds > 0.0 ? static_cast<double>(totals.pages) / seconds : 0.0);
    }
    return ToInt(totals.firstFailure);
}
