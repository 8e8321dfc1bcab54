// SPDX-License-Identifier: BSD-2-Clause
// batch.h - turning the command line into one job per input file, and
// running the jobs on worker threads.
#ifndef REVERSE_VIDEO_BATCH_H
#define REVERSE_VIDEO_BATCH_H

#include "correct_file.h"
#include "exit_status.h"
#include "options.h"

#include <functional>
#include <string>
#include <vector>

namespace reverse_video {

struct BatchPlan {
    std::vector<FileJob> jobs;
    bool batch = false;  // several inputs or a folder: outputs go to folders
};

// PlanJobs
//   Input:  options from ParseArguments.
//   Result: Ok with plan filled, one job per input file in the order given
//           (a folder's image files sorted by name, hidden files skipped);
//           else Usage (an output folder is needed, two inputs would write
//           one output, a folder holds no image, a misuse of - or
//           --format, an output name the tool cannot write) or
//           OutputFailed (an output folder cannot be made), with error set.
//           Folders are made only once the whole plan is good.
ExitStatus PlanJobs(const ToolOptions &options, BatchPlan &plan, std::string &error);

// RunJobs
//   Input:  jobs; workers, the number of threads to use (at least 1);
//           deliver, called on the calling thread with each report in the
//           order of jobs, as soon as it and all before it are done;
//           showProgress, whether to draw a progress bar on standard error.
//   Result: the number of reports delivered.
//   Notes:  ReverseVideo keeps no state, so the workers share nothing but
//           the index of the next job and the reports. Once StopRequested,
//           no job starts; those in progress end (finished or abandoned),
//           the finished ones are delivered, and RunJobs returns.
std::size_t RunJobs(const std::vector<FileJob> &jobs, int workers,
                    const std::function<void(const FileReport &)> &deliver, bool showProgress);

// ClearProgress
//   Notes:  erases the progress bar line, before other text goes to
//           standard error.
void ClearProgress(bool showProgress);

}  // namespace reverse_video

#endif
