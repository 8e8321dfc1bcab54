// SPDX-License-Identifier: BSD-2-Clause
// tiff_layout.cpp - libtiff on a file held in memory: its directories'
// sizes and sample layouts.
#include "tiff_layout.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace reverse_video {

namespace {

// The file as libtiff's client I/O sees it: read-only bytes and a position.
struct MemoryFile {
    const unsigned char *data;
    toff_t size;
    toff_t at;
};

MemoryFile &FileOf(thandle_t handle) { return *static_cast<MemoryFile *>(handle); }

tmsize_t ReadMemory(thandle_t handle, void *buffer, tmsize_t count) {
    MemoryFile &file = FileOf(handle);
    if (count <= 0 || file.at >= file.size) return 0;
    const toff_t taken = std::min(static_cast<toff_t>(count), file.size - file.at);
    std::memcpy(buffer, file.data + file.at, static_cast<std::size_t>(taken));
    file.at += taken;
    return static_cast<tmsize_t>(taken);
}

tmsize_t RefuseWrite(thandle_t, void *, tmsize_t) { return -1; }

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryFile &file = FileOf(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file.at;
    if (whence == SEEK_END) base = file.size;
    // Offsets are unsigned; a negative one relative to the end or the
    // current place arrives wrapped, and the sum wraps back.
    file.at = base + offset;
    return file.at;
}

int CloseMemory(thandle_t) { return 0; }

toff_t SizeOfMemory(thandle_t handle) { return FileOf(handle).size; }

// The file is opened without mapping ("m"), so that libtiff never holds a
// writable view of the caller's bytes; these two are never asked to map.
int NoMapping(thandle_t, void **, toff_t *) { return 0; }

void NoUnmapping(thandle_t, void *, toff_t) {}

}  // namespace

bool ReadTiffLayouts(const unsigned char *data, std::size_t size,
                     std::vector<TiffPageLayout> &pages, std::string &error) {
    MemoryFile file{data, static_cast<toff_t>(size), 0};
    TIFF *tiff = TIFFClientOpen("input", "rm", &file, ReadMemory, RefuseWrite, SeekMemory,
                                CloseMemory, SizeOfMemory, NoMapping, NoUnmapping);
    if (tiff == nullptr) {
        error = "not a readable image (damaged TIFF header or first directory)";
        return false;
    }
    bool complete = true;
    for (;;) {
        TiffPageLayout page;
        std::uint16_t bits = 1;
        std::uint16_t samples = 1;
        std::uint16_t format = SAMPLEFORMAT_UINT;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
        page.bitsPerSample = bits;
        page.samplesPerPixel = samples;
        page.sampleFormat = format;
        pages.push_back(page);
        if (TIFFLastDirectory(tiff) != 0) break;
        if (TIFFReadDirectory(tiff) == 0) {
            error = "cannot read the directory of page " + std::to_string(pages.size() + 1) +
                    ": truncated or corrupt";
            complete = false;
            break;
        }
    }
    TIFFClose(tiff);
    return complete;
}

bool IsDecodableLayout(const TiffPageLayout &layout) {
    const std::uint32_t bits = layout.bitsPerSample;
    return (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
           layout.samplesPerPixel >= 1 && layout.samplesPerPixel <= 4 &&
           layout.sampleFormat == SAMPLEFORMAT_UINT;
}

std::string LayoutText(const TiffPageLayout &layout) {
    return std::to_string(layout.bitsPerSample) + " bits per sample, " +
           std::to_string(layout.samplesPerPixel) + " samples per pixel" +
           (layout.sampleFormat == SAMPLEFORMAT_UINT
                ? std::string()
                : ", sample format " + std::to_string(layout.sampleFormat));
}

void SilenceTiffMessages() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

}  // namespace reverse_video
