// SPDX-License-Identifier: BSD-2-Clause
// output_file.h - choosing the output format and writing image files
// through a temporary file and a rename.
#ifndef REVERSE_VIDEO_OUTPUT_FILE_H
#define REVERSE_VIDEO_OUTPUT_FILE_H

#include <leptonica/allheaders.h>

#include <string>
#include <vector>

namespace reverse_video {

// OutputFormatFor
//   Input:  path of the output file; inputFormat, Leptonica's code of the
//           input's format (IFF_UNKNOWN when there is none).
//   Result: the format to write: the one the path's extension names, else
//           the input's; TIFF is always written with CCITT G4 compression,
//           and PNG when neither says anything Leptonica can write.
l_int32 OutputFormatFor(const std::string &path, l_int32 inputFormat);

// FormatName
//   Result: a short name of a Leptonica format code, for messages.
std::string FormatName(l_int32 format);

// SameFile
//   Result: true when both paths name one existing file.
bool SameFile(const std::string &a, const std::string &b);

// WriteImageFile
//   Input:  path; pages, one or more images (several only for TIFF);
//           format from OutputFormatFor.
//   Result: true when the file is complete at path; false with error set
//           otherwise, and then path is as it was before the call.
//   Notes:  the pages go to a new temporary file beside path, which is
//           renamed over path only once it is completely written.
bool WriteImageFile(const std::string &path, const std::vector<Pix *> &pages, l_int32 format,
                    std::string &error);

}  // namespace reverse_video

#endif
