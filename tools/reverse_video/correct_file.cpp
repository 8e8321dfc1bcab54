// SPDX-License-Identifier: BSD-2-Clause
// correct_file.cpp - reading, correcting and writing one file.
#include "correct_file.h"

#include "interruption.h"
#include "leptonica_handles.h"
#include "output_file.h"
#include "overlay.h"
#include "page_reader.h"
#include "pix_rows.h"

#include <chrono>
#include <new>

namespace reverse_video {

namespace {

// Takes one job from its input to its written results and returns a report for each outcome.
// CorrectFile refuses a target that is the input, reads all pages, then packs, corrects and
// rebuilds them one by one, and writes the output and then the overlay only after the last page.
// Failures and stop requests before that point therefore leave nothing written. The report is
// moved through Failed, which keeps the pages gathered so far, or Abandoned, which drops them.
FileReport Failed(FileReport report, ExitStatus status, std::string message) {
    report.status = status;
    report.message = std::move(message);
    return report;
}

// The status stays as it was, normally Ok, so a caller must look at abandoned before status, as
// RunJobs does.
FileReport Abandoned(FileReport report) {
    report.abandoned = true;
    report.pages.clear();
    return report;
}

// Runs ReverseVideo on one packed page, timing the call alone.
bool CorrectPage(PackedPage &packed, std::int32_t maxRegions, PageReport &report) {
    std::vector<RegionRect> regions;
    try {
        // The extra entry keeps regions.data() a usable pointer when maxRegions is 0.
        regions.resize(static_cast<std::size_t>(maxRegions) + 1);
    } catch (const std::bad_alloc &) {
        // ReverseVideo has not run here, so report.result keeps its default 0, and the caller's
        // message shows that value.
        return false;
    }
    ReverseVideoPage page{};
    page.width = packed.width;
    page.height = packed.height;
    // These pointers lead into packed itself: the correction happens in place, and CorrectFile
    // later builds the output picture from the same packed page.
    page.rows = packed.rows.data();
    page.maxRegions = maxRegions;
    page.regions = regions.data();
    // A steady clock is not disturbed by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    report.result = ReverseVideo(&page);
    const auto stop = std::chrono::steady_clock::now();
    report.milliseconds = std::chrono::duration<double, std::milli>(stop - start).count();
    report.width = packed.width;
    report.height = packed.height;
    if (report.result != REVERSE_OK) {
        return false;
    }
    // Only the first regionCount entries were filled; the rest of the buffer is dropped.
    report.blocks.assign(regions.begin(), regions.begin() + page.regionCount);
    return true;
}

}  // namespace

FileReport CorrectFile(const FileJob &job) {
    FileReport report;
    report.input = job.input;
    for (const std::string *target : {&job.output, &job.overlay}) {
        // Runs before anything is read. Standard streams have no file to compare, and inPlace
        // permits the replacement.
        if (!target->empty() && !job.inPlace && !IsStandardStream(*target) &&
            !IsStandardStream(job.input) && SameFile(*target, job.input)) {
            return Failed(std::move(report), ExitStatus::WouldOverwrite,
                          "refusing to overwrite the input " + *target +
                              " (use --in-place to allow it)");
        }
    }

    if (StopRequested()) {
        return Abandoned(std::move(report));
    }
    ReadResult read = ReadInputPages(job.input);
    if (StopRequested()) {
        return Abandoned(std::move(report));  // reading standard input stops for it too
    }
    report.notes = std::move(read.notes);
    if (read.status != ExitStatus::Ok) {
        return Failed(std::move(report), read.status, read.message);
    }

    std::vector<PixHandle> corrected;
    for (std::size_t i = 0; i < read.pages.size(); ++i) {
        if (StopRequested()) {
            return Abandoned(std::move(report));
        }
        PackedPage packed;
        // The binary picture is what gets corrected; the original is kept for its resolution and
        // as the overlay's background.
        if (!PixToPackedPage(read.pages[i].binary.get(), packed)) {
            return Failed(std::move(report), ExitStatus::NoMemory, "out of memory for a page");
        }
        PageReport page;
        page.page = static_cast<std::int32_t>(i + 1);
        if (!CorrectPage(packed, job.maxRegions, page)) {
            return Failed(std::move(report), ExitStatus::NoMemory,
                          "out of memory while correcting page " + std::to_string(i + 1) +
                              " (result " + std::to_string(page.result) + ")");
        }
        // Added before the output picture is built, so a later failure still reports this page. It
        // also keeps report.pages[i] in step with read.pages[i], which the overlay loop needs.
        report.pages.push_back(page);
        // Without an output only the report matters, so no corrected pictures are held in memory.
        if (!job.output.empty()) {
            PixHandle pix(PackedPageToPix(packed));
            if (!pix) {
                return Failed(std::move(report), ExitStatus::NoMemory, "out of memory for a page");
            }
            pixCopyResolution(pix.get(), read.pages[i].original.get());
            corrected.push_back(std::move(pix));
        }
    }

    // The last point at which the file is abandoned: once its first output
    // is written, it is finished.
    if (StopRequested()) {
        return Abandoned(std::move(report));
    }
    std::string error;
    if (!job.output.empty()) {
        // Borrowed pointers: corrected keeps ownership and outlives the write.
        std::vector<Pix *> pages;
        for (const PixHandle &pix : corrected) pages.push_back(pix.get());
        const OutputFormat format = job.outputFormat == OutputFormat::FollowInput
                                        ? FormatFollowingInput(read.format)
                                        : job.outputFormat;
        if (!WriteImageFile(job.output, pages, format, error)) {
            return Failed(std::move(report), ExitStatus::OutputFailed, error);
        }
    }
    if (!job.overlay.empty()) {
        // One picture: the pages of a multi-page input stacked top to bottom.
        PixHandle overlay;
        Pixa *drawn = pixaCreate(static_cast<l_int32>(read.pages.size()));
        bool complete = drawn != nullptr;
        for (std::size_t i = 0; complete && i < read.pages.size(); ++i) {
            Pix *picture = DrawOverlay(read.pages[i].original.get(), report.pages[i].blocks);
            // L_INSERT hands the picture to drawn without a copy, so it is destroyed here only
            // when it was not taken in.
            complete = picture != nullptr && pixaAddPix(drawn, picture, L_INSERT) == 0;
            if (!complete && picture != nullptr) pixDestroy(&picture);
        }
        if (complete) {
            // The clone holds its own reference and so survives the destruction of drawn. Several
            // pages are tiled in one column at full scale, 20 pixels apart and without a border.
            overlay.reset(read.pages.size() == 1 ? pixaGetPix(drawn, 0, L_CLONE)
                                                 : pixaDisplayTiledInColumns(drawn, 1, 1.0f, 20, 0));
        }
        pixaDestroy(&drawn);
        // An empty handle covers each way the drawing can fail: no array, a page not drawn or not
        // added, or no final picture.
        if (!overlay) {
            return Failed(std::move(report), ExitStatus::NoMemory, "out of memory for the overlay");
        }
        // The output is already in place by now, so a failure here reports OutputFailed but does
        // not undo it.
        if (!WriteImageFile(job.overlay, {overlay.get()}, job.overlayFormat, error)) {
            return Failed(std::move(report), ExitStatus::OutputFailed, error);
        }
    }
    return report;
}

}  // namespace reverse_video
