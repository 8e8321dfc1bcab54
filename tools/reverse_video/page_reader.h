// SPDX-License-Identifier: BSD-2-Clause
// page_reader.h - reads every page of an image file with Leptonica and
// makes each a 1-bpp page (1 = ink) that ReverseVideo can take.
#ifndef REVERSE_VIDEO_PAGE_READER_H
#define REVERSE_VIDEO_PAGE_READER_H

#include "exit_status.h"
#include "leptonica_handles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reverse_video {

// Largest page the tool takes: a side of at most a million pixels (the
// limit of Leptonica's readers) and at most 2^29 pixels in all, so that
// even a 32-bpp colour raster stays below 2 GiB. Both are far inside the
// library's own 32-bit sizes (4 x (width + height) point entries).
constexpr std::int64_t kMaxPageSide = 1000000;
constexpr std::int64_t kMaxPageArea = std::int64_t{1} << 29;

struct InputPage {
    PixHandle original;  // as decoded, for the overlay
    PixHandle binary;    // 1 bpp, no colormap, 1 = ink
};

struct ReadResult {
    ExitStatus status = ExitStatus::Ok;
    std::string message;             // why reading failed
    std::vector<std::string> notes;  // what was done to the pages (binarising)
    l_int32 format = IFF_UNKNOWN;    // Leptonica's code of the input format
    std::vector<InputPage> pages;
};

// PageSizeProblem
//   Input:  width and height as the file states them (maybe huge).
//   Result: empty when the page can be taken, else why it is too large.
std::string PageSizeProblem(std::int64_t width, std::int64_t height);

// ReadInputPages
//   Input:  path of an image file.
//   Result: result.status Ok with every page of the file in result.pages
//           (several for a multi-page TIFF), or the status and a message
//           saying why the file cannot be used; then no page is kept.
//   Notes:  ReadInputBytes, then DecodeInputPages.
ReadResult ReadInputPages(const std::string &path);

// ReadInputBytes
//   Input:  path of a regular file, or "-" for standard input.
//   Result: Ok with the whole file in bytes; else InputUnreadable (missing,
//           not a regular file, unreadable) or NoMemory, with error set.
ExitStatus ReadInputBytes(const std::string &path, std::vector<unsigned char> &bytes,
                          std::string &error);

// ReadWholeStream
//   Input:  fd, open for reading; expectedSize, a guess of its length
//           (0 when unknown).
//   Result: Ok with everything up to end of file in bytes; else
//           InputUnreadable or NoMemory, with error set.
//   Notes:  gives up with InputUnreadable once StopRequested, so that a
//           pipe that never ends does not hold up an interruption.
ExitStatus ReadWholeStream(int fd, std::size_t expectedSize, std::vector<unsigned char> &bytes,
                           std::string &error);

// DecodeInputPages
//   Input:  bytes, a whole image file.
//   Result: as ReadInputPages. Every page's stated size and sample layout
//           are checked before any is decoded: a TIFF's with libtiff, the
//           other formats' with Leptonica's header readers.
//   Notes:  a page that is not 1 bpp is binarised with a global Otsu
//           threshold; a note says so.
ReadResult DecodeInputPages(const std::vector<unsigned char> &bytes);

// IsTiffFormat
//   Result: true for Leptonica's TIFF format codes (any compression).
bool IsTiffFormat(l_int32 format);

}  // namespace reverse_video

#endif
