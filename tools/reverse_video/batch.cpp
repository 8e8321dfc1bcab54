// SPDX-License-Identifier: BSD-2-Clause
// batch.cpp - job planning, worker threads and the progress bar.
#include "batch.h"

#include "interruption.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace reverse_video {

namespace {

// Turns parsed options into one job per file and runs the jobs on worker threads, handing the
// reports back in job order. PlanJobs checks the stream rules, expands folders, derives each job's
// targets and formats, refuses targets claimed twice and makes output folders last. RunJobs shares
// a job index and a row of report slots between the workers and the calling thread, both guarded
// by one mutex. Progress drawing and delivery stay on the calling thread, so neither needs a lock
// of its own.
bool IsFolder(const std::string &path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // examined counts as none.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string BaseName(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

std::string StemName(const std::string &path) {
    // Drops the last extension only: "page.1.tif" gives "page.1".
    return std::filesystem::path(path).stem().string();
}

std::string Joined(const std::string &folder, const std::string &name) {
    return (std::filesystem::path(folder) / name).string();
}

bool HasImageExtension(const std::filesystem::path &path) {
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold. ".TIF" becomes ".tif" and so matches the table.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char *const kKnown[] = {".pbm", ".pgm", ".ppm", ".pnm", ".png", ".tif", ".tiff",
                                         ".bmp", ".jpg", ".jpeg", ".gif", ".webp", ".jp2"};
    return std::any_of(std::begin(kKnown), std::end(kKnown),
                       [&](const char *known) { return extension == known; });
}

// The image files of a folder, sorted by name, hidden ones (such as the
// tool's own temporary files) left out.
bool ListFolder(const std::string &folder, std::vector<std::string> &files, std::string &error) {
    std::error_code failure;
    // The error_code form reports a folder that cannot be opened through failure instead of
    // throwing.
    std::filesystem::directory_iterator it(folder, failure);
    if (failure) {
        error = "cannot list " + folder + ": " + failure.message();
        return false;
    }
    std::vector<std::string> found;
    for (const auto &entry : it) {
        const std::filesystem::path &path = entry.path();
        const std::string name = path.filename().string();
        // An entry whose type cannot be determined is left out like a non-regular file, without
        // failing the listing.
        if (!name.empty() && name[0] != '.' && HasImageExtension(path) &&
            entry.is_regular_file(failure)) {
            found.push_back(path.string());
        }
    }
    // Directory order is unspecified, so the names are sorted to make runs repeatable. Sorting
    // found rather than files keeps earlier inputs in their command-line place.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

// Makes folder when it does not exist yet (one level).
bool EnsureFolder(const std::string &folder, std::string &error) {
    if (IsFolder(folder)) {
        return true;
    }
    // The umask narrows 0777 as usual. A missing parent makes mkdir fail, and the reason reaches
    // the user through errno.
    if (mkdir(folder.c_str(), 0777) != 0) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void DrawProgress(std::size_t done, std::size_t total) {
    constexpr std::size_t kWidth = 30;
    // Integer division rounds down: 3 of 8 files give 3 * 30 / 8 = 11 marks, and the bar is full
    // only when done equals total. A total of zero is taken as full, which avoids dividing by
    // zero.
    const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '-');
    // The carriage return without a newline lets each drawing overwrite the one before.
    std::fprintf(stderr, "\r[%s] %zu/%zu files", bar.c_str(), done, total);
    std::fflush(stderr);
}

// The command line's rules for standard input and output, and for
// --format, checked before any file is looked at.
bool CheckStandardStreams(const ToolOptions &options, std::string &error) {
    const bool readsInput = std::any_of(options.inputs.begin(), options.inputs.end(),
                                        [](const std::string &input) { return IsStandardStream(input); });
    if (readsInput && options.inputs.size() > 1) {
        error = "- (standard input) must be the only input";
    } else if (readsInput && options.inPlace) {
        error = "--in-place cannot rewrite standard input";
    } else if (IsStandardStream(options.output) && IsStandardStream(options.overlay)) {
        error = "-o - and --overlay - would both write standard output";
    } else if (!options.format.empty() && !IsStandardStream(options.output)) {
        error = "--format names the format of -o -; a file's extension names its own";
    } else if (readsInput && !options.output.empty() && !IsStandardStream(options.output) &&
               IsFolder(options.output)) {
        error = "-o names a folder, and standard input has no file name to keep";
    } else {
        return true;
    }
    return false;
}

// The formats of a job's output and overlay, from their names (--format
// for -o -); false with error set for a name the tool cannot write.
bool ChooseFormats(const ToolOptions &options, FileJob &job, std::string &error) {
    if (IsStandardStream(job.output)) {
        // FollowInput is settled later by CorrectFile, since the input's format is known only
        // after reading; a --format value replaces it here.
        job.outputFormat = OutputFormat::FollowInput;
        if (!options.format.empty()) FormatOfExtension(options.format, job.outputFormat);
    } else if (!job.output.empty() && !FormatOfName(job.output, job.outputFormat, error)) {
        return false;
    }
    if (!job.overlay.empty() && !IsStandardStream(job.overlay)) {
        if (!FormatOfName(job.overlay, job.overlayFormat, error)) return false;
        // CorrectFile resolves FollowInput for the output only and passes overlayFormat on as it
        // is, so the overlay's format must be definite by now. An overlay to standard output keeps
        // the PNG default of FileJob.
        if (job.overlayFormat == OutputFormat::FollowInput) job.overlayFormat = OutputFormat::Png;
        if (job.overlayFormat == OutputFormat::Pbm) {
            error = "cannot write the overlay " + job.overlay +
                    ": it is in colour, and PBM holds black and white only";
            return false;
        }
    }
    return true;
}

}  // namespace

// Jobs are appended to plan.jobs as they pass the checks, so the caller starts with an empty plan
// and must not use its jobs after a failure: some may already be there.
ExitStatus PlanJobs(const ToolOptions &options, BatchPlan &plan, std::string &error) {
    if (!CheckStandardStreams(options, error)) {
        return ExitStatus::Usage;
    }
    std::vector<std::string> files;
    bool anyFolder = false;
    for (const std::string &input : options.inputs) {
        if (!IsStandardStream(input) && IsFolder(input)) {
            anyFolder = true;
            // files may already hold names from earlier inputs, so only growth since this count
            // shows that the folder had an image.
            const std::size_t before = files.size();
            if (!ListFolder(input, files, error)) {
                return ExitStatus::InputUnreadable;
            }
            if (files.size() == before) {
                error = "the folder " + input + " holds no image file";
                return ExitStatus::Usage;
            }
        } else {
            files.push_back(input);
        }
    }
    // A folder counts as a batch even when it holds a single image, so the meaning of -o does not
    // depend on the folder's contents.
    plan.batch = anyFolder || options.inputs.size() > 1;
    if (plan.batch && (IsStandardStream(options.output) || IsStandardStream(options.overlay))) {
        error = "with several inputs or a folder, -o and --overlay name folders, not -";
        return ExitStatus::Usage;
    }

    std::map<std::string, std::string> writers;  // output path -> its input
    for (const std::string &file : files) {
        FileJob job;
        job.input = file;
        job.inPlace = options.inPlace;
        job.maxRegions = options.maxRegions;
        if (!options.output.empty()) {
            // In a batch the name is joined without asking whether the folder exists, because it
            // may be made only at the end of this function. For a single file, -o is a folder only
            // if it exists already.
            job.output = plan.batch || (!IsStandardStream(options.output) && IsFolder(options.output))
                             ? Joined(options.output, BaseName(file))
                             : options.output;
        } else if (options.inPlace) {
            job.output = file;
        }
        if (!options.overlay.empty()) {
            // "scan.tif" gets "scan-overlay.png", so scan.tif and scan.png in one batch collide
            // here and are refused below.
            job.overlay = plan.batch || (!IsStandardStream(options.overlay) && IsFolder(options.overlay))
                              ? Joined(options.overlay, StemName(file) + "-overlay.png")
                              : options.overlay;
        }
        if (!ChooseFormats(options, job, error)) {
            return ExitStatus::Usage;
        }
        for (const std::string *target : {&job.output, &job.overlay}) {
            if (target->empty()) continue;
            // emplace leaves an existing entry alone, so on a clash it->second still names the
            // earlier input. With -o out, a/x.png and b/x.png both lead to out/x.png. A job whose
            // own output and overlay share a path is caught too.
            const auto [it, fresh] = writers.emplace(*target, file);
            if (!fresh) {
                error = it->second + " and " + file + " would both write " + *target;
                return ExitStatus::Usage;
            }
        }
        plan.jobs.push_back(std::move(job));
    }

    // Folders are made last, once the command line is known to be good.
    if (plan.batch) {
        for (const std::string *folder : {&options.output, &options.overlay}) {
            if (folder->empty()) continue;
            // Checked before EnsureFolder, whose mkdir would also fail on an existing file, but
            // would be reported as OutputFailed instead of a usage error.
            if (!IsFolder(*folder) && std::filesystem::exists(*folder)) {
                error = std::string("with several inputs, ") +
                        (folder == &options.output ? "-o" : "--overlay") + " names a folder, and " +
                        *folder + " is a file";
                return ExitStatus::Usage;
            }
            if (!EnsureFolder(*folder, error)) return ExitStatus::OutputFailed;
        }
    }
    return ExitStatus::Ok;
}

void ClearProgress(bool showProgress) {
    if (showProgress) {
        // Returns to the start of the line and erases to its end.
        std::fputs("\r\033[K", stderr);
    }
}

std::size_t RunJobs(const std::vector<FileJob> &jobs, int workers,
                    const std::function<void(const FileReport &)> &deliver, bool showProgress) {
    std::mutex lock;
    std::condition_variable finished;
    // One slot per job, never resized: an empty slot means the job has not finished. Workers can
    // finish in any order while delivery walks the slots by index.
    std::vector<std::optional<FileReport>> reports(jobs.size());
    std::size_t nextJob = 0;

    auto work = [&]() {
        for (;;) {
            std::size_t index = 0;
            {
                // The stop is read under the lock, so that once the
                // delivering thread has seen it no job starts any more.
                const std::lock_guard<std::mutex> hold(lock);
                if (nextJob == jobs.size() || StopRequested()) return;
                // Taking the index under the lock gives each job to exactly one thread, in
                // ascending order; the delivery loop relies on that order.
                index = nextJob++;
            }
            // Runs without the lock, so that files are corrected in parallel.
            FileReport report = CorrectFile(jobs[index]);
            {
                const std::lock_guard<std::mutex> hold(lock);
                reports[index] = std::move(report);
            }
            // Only the calling thread ever waits, so waking one waiter is enough.
            finished.notify_one();
        }
    };

    // No more threads than jobs, and at least one: 8 workers for 3 jobs give 3, and 0 workers give
    // 1. With no jobs the single thread finds nothing to take and returns.
    const std::size_t threadCount =
        std::min(static_cast<std::size_t>(std::max(workers, 1)), std::max<std::size_t>(jobs.size(), 1));
    // The calling thread only delivers reports; the workers do the files.
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 0; i < threadCount; ++i) {
            threads.emplace_back(work);
        }
    } catch (const std::system_error &) {
        // Fewer threads than asked for: those started share the work.
    }
    // When no thread could be started, the calling thread does all the jobs first and delivers the
    // stored reports afterwards.
    if (threads.empty()) {
        work();
    }

    if (showProgress) DrawProgress(0, jobs.size());
    std::size_t delivered = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        FileReport report;
        {
            std::unique_lock<std::mutex> hold(lock);
            bool neverStarted = false;
            // A stop comes from another thread without this lock, so the
            // wait looks at it again now and then.
            while (!reports[i].has_value() && !neverStarted) {
                // A job below nextJob has been taken and will fill its slot, so it is waited for
                // even after a stop. One at or above nextJob can no longer start once the stop is
                // seen under the lock, and waiting for it would never end.
                neverStarted = i >= nextJob && StopRequested();
                if (!neverStarted) finished.wait_for(hold, std::chrono::milliseconds(50));
            }
            // Jobs start in index order, so none after this one has started either.
            if (neverStarted) break;
            report = std::move(*reports[i]);
            reports[i].reset();
        }
        // Skips without counting it; later jobs may have finished before the stop and still need
        // delivering.
        if (report.abandoned) continue;
        // The bar goes first so that text written by deliver does not land on its line.
        ClearProgress(showProgress);
        deliver(report);
        ++delivered;
        // Uses i + 1 rather than delivered, so the bar shows the position in the job list.
        if (showProgress) DrawProgress(i + 1, jobs.size());
    }
    // The workers hold references to this function's locals, so they must end before it returns.
    for (std::thread &thread : threads) {
        thread.join();
    }
    ClearProgress(showProgress);
    return delivered;
}

}  // namespace reverse_video
