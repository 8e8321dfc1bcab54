// SPDX-License-Identifier: BSD-2-Clause
// pix_rows.cpp - Leptonica 1-bpp words <-> packed MSB-first rows.
#include "pix_rows.h"

#include <leptonica/allheaders.h>

#include <new>

namespace reverse_video {

std::size_t PackedRowBytes(std::int32_t width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

namespace {

// Byte k (0 = leftmost) of a Leptonica word: pixel 0 is the word's most
// significant bit, so byte 0 is the word's top eight bits, whatever the
// host's byte order.
unsigned char WordByte(l_uint32 word, std::size_t k) {
    return static_cast<unsigned char>((word >> (24 - 8 * k)) & 0xFFu);
}

}  // namespace

bool PixToPackedPage(Pix *pix, PackedPage &page) {
    if (pix == nullptr || pixGetDepth(pix) != 1 || pixGetColormap(pix) != nullptr) {
        return false;
    }
    const l_int32 width = pixGetWidth(pix);
    const l_int32 height = pixGetHeight(pix);
    const l_int32 wpl = pixGetWpl(pix);
    const l_uint32 *data = pixGetData(pix);
    if (width < 0 || height < 0 || data == nullptr) {
        return false;
    }
    page.width = width;
    page.height = height;
    page.rowBytes = PackedRowBytes(width);
    const std::size_t rowCount = static_cast<std::size_t>(height);
    page.pixels.clear();
    page.rows.clear();
    // The page buffers are the one large allocation of the tool; a failure
    // is reported as a result rather than thrown.
    try {
        page.pixels.resize(page.rowBytes * rowCount + 1);
        page.rows.resize(rowCount + 1);
    } catch (const std::bad_alloc &) {
        page.pixels.clear();
        page.rows.clear();
        return false;
    }
    const unsigned int spareBits = static_cast<unsigned int>(page.rowBytes * 8) -
                                   static_cast<unsigned int>(width);
    const auto lastByteMask = static_cast<unsigned char>(0xFFu << spareBits);
    for (std::size_t y = 0; y < rowCount; ++y) {
        const l_uint32 *line = data + y * static_cast<std::size_t>(wpl);
        unsigned char *row = page.pixels.data() + y * page.rowBytes;
        page.rows[y] = row;
        for (std::size_t i = 0; i < page.rowBytes; ++i) {
            row[i] = WordByte(line[i / 4], i % 4);
        }
        if (page.rowBytes > 0) {
            row[page.rowBytes - 1] &= lastByteMask;
        }
    }
    return true;
}

Pix *PackedPageToPix(const PackedPage &page) {
    Pix *pix = pixCreate(page.width, page.height, 1);
    if (pix == nullptr) {
        return nullptr;
    }
    const std::size_t wpl = static_cast<std::size_t>(pixGetWpl(pix));
    l_uint32 *data = pixGetData(pix);
    for (std::size_t y = 0; y < static_cast<std::size_t>(page.height); ++y) {
        const unsigned char *row = page.rows[y];
        l_uint32 *line = data + y * wpl;
        for (std::size_t w = 0; w < wpl; ++w) {
            l_uint32 word = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t i = 4 * w + k;
                const l_uint32 byte = i < page.rowBytes ? row[i] : 0u;
                word |= byte << (24 - 8 * k);
            }
            line[w] = word;
        }
    }
    pixSetPadBits(pix, 0);
    return pix;
}

}  // namespace reverse_video
