// SPDX-License-Identifier: BSD-2-Clause
// json_report.h - the --json form of a file's report.
#ifndef REVERSE_VIDEO_JSON_REPORT_H
#define REVERSE_VIDEO_JSON_REPORT_H

#include "correct_file.h"

#include <string>
#include <vector>

namespace reverse_video {

// JsonString
//   Result: text as a JSON string literal, quotes included.
std::string JsonString(const std::string &text);

// FormatJsonObjects
//   Input:  report of one file.
//   Result: one JSON object per page, each on one line, for the caller to
//           join into an array:
//           {"file": ..., "page": 1, "width": ..., "height": ...,
//            "blocks": [{"left": ..., "top": ..., "right": ..., "bottom": ...}],
//            "result": 0, "milliseconds": ...}
//           A file that failed gives one object with file, "error" (the
//           message) and "status" (the exit status) instead.
std::vector<std::string> FormatJsonObjects(const FileReport &report);

}  // namespace reverse_video

#endif
