// SPDX-License-Identifier: BSD-2-Clause
// exit_status.h - the exit statuses of reverse-video, one per kind of
// failure, so that scripts can tell a bad input from a full disk.
#ifndef REVERSE_VIDEO_EXIT_STATUS_H
#define REVERSE_VIDEO_EXIT_STATUS_H

namespace reverse_video {

// The numbers are part of the tool's interface (README, --help): never
// renumber them.
enum class ExitStatus : int {
    Ok = 0,                // every page corrected and written
    Usage = 1,             // bad command line
    InputUnreadable = 2,   // the input cannot be opened or read
    InputCorrupt = 3,      // not an image, or a truncated or corrupt one
    UnsupportedDepth = 4,  // an image whose pixel layout cannot be binarised
    TooLarge = 5,          // beyond the page sizes the tool and library take
    OutputFailed = 6,      // the output or overlay cannot be written
    WouldOverwrite = 7,    // output is the input itself and --in-place is absent
    NoMemory = 8,          // memory ran out (in the tool or the library)
};

inline int ToInt(ExitStatus status) { return static_cast<int>(status); }

// An interrupted run exits with 128 plus the signal's number, as a shell
// reports a command the signal ended: 129 SIGHUP, 130 SIGINT, 143 SIGTERM.
inline int InterruptedStatus(int signal) { return 128 + signal; }

}  // namespace reverse_video

#endif
