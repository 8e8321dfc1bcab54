// SPDX-License-Identifier: BSD-2-Clause
// tool_harness.h - running reverse-video from tests, and the pages and
// direct library calls its results are compared with.
#ifndef REVERSE_TESTS_TOOL_HARNESS_H
#define REVERSE_TESTS_TOOL_HARNESS_H

#include "pix_rows.h"
#include "reverse.h"

#include <leptonica/allheaders.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tool_tests {

struct ToolRun {
    int status = -1;  // exit status, -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs reverse-video with the arguments in folder (its working folder),
// standard input read from standardInput (a path; empty: /dev/null).
ToolRun RunTool(const std::string &folder, const std::vector<std::string> &arguments,
                const std::string &standardInput = "");

// reverse-video started in the background, for tests that signal it.
struct StartedTool {
    pid_t pid = -1;
    std::string outPath;  // its standard output, unless given a descriptor
    std::string errPath;  // its standard error
};

// Starts reverse-video in folder with standard input from /dev/null;
// standardOutput, when not -1, is the descriptor its standard output goes
// to (else a file read back by WaitForTool).
StartedTool StartTool(const std::string &folder, const std::vector<std::string> &arguments,
                      int standardOutput = -1);

struct EndedTool {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Waits for a started tool to end.
EndedTool WaitForTool(const StartedTool &tool);

// Runs a shell command in folder: its standard output and error, or ""
// (and a test failure) when it does not succeed.
std::string CommandOutput(const std::string &folder, const std::string &command);

// A fresh, empty folder for the running test, under the build tree.
std::string FreshFolder();

std::string ExamplesFolder();
std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
std::vector<std::string> FolderEntries(const std::string &folder);  // sorted names

// A page's pixels after ReverseVideo, and the blocks it reported.
struct Corrected {
    reverse_video::PackedPage page;
    std::vector<RegionRect> blocks;
};

// Calls ReverseVideo directly on a copy of page (maxRegions 64, the
// tool's default).
Corrected CorrectDirectly(const reverse_video::PackedPage &page);

// A page of the given size with a reverse-video block (a dark ground with
// light bars cut into it), thin ink strokes elsewhere, and ink in the last
// column so that the end of every row matters. Returned as a 1-bpp Pix.
Pix *DrawTestPage(int width, int height, unsigned int seed);

// The packed pixels of a 1-bpp Pix.
reverse_video::PackedPage PackedOf(Pix *pix);

// The packed pixels of a page as Leptonica reads it from path.
reverse_video::PackedPage ReadPackedPage(const std::string &path, int pageIndex = 0);

// The blocks as the tool prints them, one "left top right bottom" line each.
std::string BlockLines(const std::vector<RegionRect> &blocks);

// True when the two pages have the same size and the same pixels (spare
// bits after the last pixel of a row are ignored).
bool SamePixels(const reverse_video::PackedPage &a, const reverse_video::PackedPage &b);

}  // namespace tool_tests

#endif
