// SPDX-License-Identifier: BSD-2-Clause
// correct_file.h - one input file through the library: read every page,
// correct it, write the output and the overlay.
#ifndef REVERSE_VIDEO_CORRECT_FILE_H
#define REVERSE_VIDEO_CORRECT_FILE_H

#include "exit_status.h"
#include "output_file.h"
#include "reverse.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reverse_video {

struct FileJob {
    std::string input;    // "-": standard input
    std::string output;   // empty: write nothing; "-": standard output
    std::string overlay;  // empty: no overlay; "-": standard output
    OutputFormat outputFormat = OutputFormat::FollowInput;
    OutputFormat overlayFormat = OutputFormat::Png;
    bool inPlace = false;
    std::int32_t maxRegions = 64;
};

struct PageReport {
    std::int32_t page = 1;  // from 1
    std::int32_t width = 0;
    std::int32_t height = 0;
    int result = 0;  // ReverseVideo's result code
    std::vector<RegionRect> blocks;
    double milliseconds = 0.0;  // time of the ReverseVideo call
};

struct FileReport {
    std::string input;
    bool abandoned = false;  // stopped by an interruption: nothing written, nothing to report
    ExitStatus status = ExitStatus::Ok;
    std::string message;             // why the file failed
    std::vector<std::string> notes;  // remarks for standard error
    std::vector<PageReport> pages;   // the pages corrected, even on a later failure
};

// CorrectFile
//   Input:  job, one input and where its results go.
//   Result: the report of the file: its pages and blocks, or the status
//           and message of its failure. Nothing is written for a file
//           that fails before its pages are corrected; an output that
//           would replace the input is refused unless job.inPlace.
//   Notes:  once a stop is requested (StopRequested) before the first
//           output is written, the file is abandoned: nothing is written
//           and the report says so. From the first output on, the file is
//           finished.
FileReport CorrectFile(const FileJob &job);

}  // namespace reverse_video

#endif
