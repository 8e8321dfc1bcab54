// SPDX-License-Identifier: BSD-2-Clause
// options.h - the command line of reverse-video.
#ifndef REVERSE_VIDEO_OPTIONS_H
#define REVERSE_VIDEO_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace reverse_video {

constexpr std::int32_t kDefaultMaxRegions = 64;
constexpr std::int32_t kLargestMaxRegions = 1000000;
constexpr int kMostWorkers = 64;

struct ToolOptions {
    std::vector<std::string> inputs;  // files or folders, as given
    std::string output;               // -o: a file, or a folder for a batch
    std::string overlay;              // --overlay: a file, or a folder for a batch
    std::string format;               // --format: the extension of the format for -o -
    bool json = false;
    bool inPlace = false;
    std::int32_t maxRegions = kDefaultMaxRegions;
    int workers = 1;
    bool help = false;
    bool version = false;
};

// ParseArguments
//   Input:  argc and argv as main receives them.
//   Result: true with options filled; false with error set for a bad
//           command line (unknown option, missing or bad value, no input).
//   Notes:  --help and --version need no input.
bool ParseArguments(int argc, char **argv, ToolOptions &options, std::string &error);

// UsageText
//   Result: the --help text, with the exit statuses.
std::string UsageText();

}  // namespace reverse_video

#endif
