// SPDX-License-Identifier: BSD-2-Clause
// output_file.h - the output formats, chosen by name, and writing image
// files through a temporary file and a rename, or to standard output.
#ifndef REVERSE_VIDEO_OUTPUT_FILE_H
#define REVERSE_VIDEO_OUTPUT_FILE_H

#include <leptonica/allheaders.h>

#include <string>
#include <vector>

namespace reverse_video {

// What an output is written as. FollowInput stands for an output whose
// name names no format: it is written in the input's format.
enum class OutputFormat {
    FollowInput,
    Tiff,  // CCITT G4 for 1-bpp pages, zip otherwise; one or more pages
    Pdf,   // G4 for 1-bpp pages, flate otherwise; one or more pages
    Png,
    Pbm,   // 1 bpp only
    Pgm,   // written in 8-bit grey
    Ppm,   // written in 24-bit colour
    Pnm,   // PBM, PGM or PPM, whichever the page's depth is
    Bmp,
    Jpeg,
    Gif,
    WebP,
};

// The name "-" stands for standard output (and standard input).
inline bool IsStandardStream(const std::string &path) { return path == "-"; }

// FormatOfExtension
//   Input:  extension, without the dot, in any case ("tif", "PDF").
//   Result: true with format set for an extension the tool writes; false
//           for any other.
bool FormatOfExtension(const std::string &extension, OutputFormat &format);

// FormatOfName
//   Input:  path of an output file.
//   Result: true with format set: the one its extension names, or
//           FollowInput when it has none; false when its extension names
//           a format the tool does not write, with error set.
bool FormatOfName(const std::string &path, OutputFormat &format, std::string &error);

// WritableExtensions
//   Result: the extensions FormatOfExtension takes, for messages and
//           --help: "tif, tiff, pdf, png, ...".
std::string WritableExtensions();

// FormatFollowingInput
//   Input:  inputFormat, Leptonica's code of the input's format.
//   Result: the output format of that kind (TIFF of any compression gives
//           Tiff), or Png for a format the tool does not write.
OutputFormat FormatFollowingInput(l_int32 inputFormat);

// FormatName
//   Result: a short name of the format, for messages.
std::string FormatName(OutputFormat format);

// SameFile
//   Result: true when both paths name one existing file.
bool SameFile(const std::string &a, const std::string &b);

// WriteImageFile
//   Input:  path, or "-" for standard output; pages, one or more images
//           (several only for TIFF and PDF), each with its resolution;
//           format, not FollowInput.
//   Result: true when the file is complete at path; false with error set
//           otherwise, and then path is as it was before the call.
//   Notes:  the pages are encoded in memory first; a file goes to a new
//           temporary file beside path, renamed over path only once it is
//           completely written. A PDF page whose image states no
//           resolution is taken to be 300 ppi.
bool WriteImageFile(const std::string &path, const std::vector<Pix *> &pages, OutputFormat format,
                    std::string &error);

}  // namespace reverse_video

#endif
