// SPDX-License-Identifier: BSD-2-Clause
// tiff_layout.h - the page sizes and sample layouts a TIFF file states,
// read with libtiff, so that a file too large or of a layout Leptonica
// cannot decode is told from a damaged one before any page is decoded.
#ifndef REVERSE_VIDEO_TIFF_LAYOUT_H
#define REVERSE_VIDEO_TIFF_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reverse_video {

struct TiffPageLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerSample = 1;
    std::uint32_t samplesPerPixel = 1;
    std::uint32_t sampleFormat = 1;  // 1 = unsigned integer
};

// ReadTiffLayouts
//   Input:  data, size: a whole TIFF file in memory.
//   Result: true with one entry per page (image directory) in pages;
//           false when libtiff cannot open the file or read one of its
//           directories, with error set to say which.
//   Notes:  libtiff's own warning and error handlers must be silenced by
//           the caller (SilenceTiffMessages), since the tool reports
//           failures itself.
bool ReadTiffLayouts(const unsigned char *data, std::size_t size,
                     std::vector<TiffPageLayout> &pages, std::string &error);

// IsDecodableLayout
//   Result: true for the sample layouts Leptonica decodes: 1, 2, 4, 8 or
//           16 unsigned integer bits per sample, 1 to 4 samples a pixel.
bool IsDecodableLayout(const TiffPageLayout &layout);

// LayoutText
//   Result: the layout in words, for messages.
std::string LayoutText(const TiffPageLayout &layout);

// SilenceTiffMessages
//   Notes:  removes libtiff's process-wide warning and error handlers;
//           call it once, before any thread reads a file.
void SilenceTiffMessages();

}  // namespace reverse_video

#endif
