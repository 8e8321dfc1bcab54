// SPDX-License-Identifier: BSD-2-Clause
// ocr_page - what an OCR host does with the Reverse library: read a page
// with Leptonica, let ReverseVideo rewrite its reverse-video blocks, and
// hand the corrected page to Tesseract, with Tesseract's own inversion of
// light-on-dark lines turned off since the library has done that job.
//
//   ocr_page [--tessdata DIR] [--show-uncorrected] IMAGE
//
// Prints the blocks rewritten on standard error and the recognised text
// on standard output; --show-uncorrected first prints the text Tesseract
// reads from the page as it was. Exit status: 0 done, 1 usage, 2 the image
// cannot be read, 3 the library ran out of memory, 77 no Tesseract
// language data (English) was found.
#include "reverse.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Recognises pix with Tesseract and prints the text. Returns false when
// Tesseract's English data cannot be loaded.
bool PrintText(Pix *pix, const char *tessdata, const char *heading) {
    tesseract::TessBaseAPI ocr;
    if (ocr.Init(tessdata, "eng") != 0) {
        return false;
    }
    ocr.SetVariable("tessedit_do_invert", "0");
    // Whole-page layout analysis, as the tesseract command does (the API's
    // default takes the page as one block of text).
    ocr.SetPageSegMode(tesseract::PSM_AUTO);
    ocr.SetImage(pix);
    char *text = ocr.GetUTF8Text();
    std::printf("== %s ==\n%s", heading, text != nullptr ? text : "");
    delete[] text;
    ocr.End();
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const char *tessdata = nullptr;  // Tesseract's own default (or TESSDATA_PREFIX)
    const char *image = nullptr;
    bool showUncorrected = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show-uncorrected") == 0) {
            showUncorrected = true;
        } else if (std::strcmp(argv[i], "--tessdata") == 0 && i + 1 < argc) {
            tessdata = argv[++i];
        } else if (image == nullptr && argv[i][0] != '-') {
            image = argv[i];
        } else {
            image = nullptr;
            break;
        }
    }
    if (image == nullptr) {
        std::fprintf(stderr, "usage: ocr_page [--tessdata DIR] [--show-uncorrected] IMAGE\n");
        return 1;
    }
    setMsgSeverity(L_SEVERITY_NONE);
    Pix *read = pixRead(image);
    // The library takes 1 bit per pixel; a grey or colour page is
    // thresholded at mid-grey here (the reverse-video tool does better).
    Pix *page = read != nullptr ? pixConvertTo1(read, 128) : nullptr;
    pixDestroy(&read);
    if (page == nullptr) {
        std::fprintf(stderr, "ocr_page: cannot read %s\n", image);
        return 2;
    }

    if (showUncorrected && !PrintText(page, tessdata, "uncorrected page")) {
        std::fprintf(stderr, "ocr_page: no Tesseract English data (tesseract-ocr-eng)\n");
        pixDestroy(&page);
        return 77;
    }

    // Leptonica holds a 1-bpp row as 32-bit words, pixel 0 in the most
    // significant bit, 1 = black. Swapping the bytes of each word on a
    // little-endian host (a no-op on a big-endian one) turns every row into
    // the library's layout: bytes, pixel 0 in bit 0x80, a set bit ink. The
    // page's own memory is then handed over, and swapped back afterwards.
    pixEndianByteSwap(page);
    const l_int32 height = pixGetHeight(page);
    const std::size_t rowStride = 4 * static_cast<std::size_t>(pixGetWpl(page));
    auto *pixels = reinterpret_cast<unsigned char *>(pixGetData(page));
    std::vector<unsigned char *> rows(static_cast<std::size_t>(height) + 1);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        rows[y] = pixels + y * rowStride;
    }
    RegionRect blocks[64];
    ReverseVideoPage record{};
    record.width = pixGetWidth(page);
    record.height = height;
    record.rows = rows.data();
    record.maxRegions = 64;
    record.regions = blocks;
    const int result = ReverseVideo(&record);
    pixEndianByteSwap(page);
    if (result != REVERSE_OK) {
        std::fprintf(stderr, "ocr_page: the library ran out of memory\n");
        pixDestroy(&page);
        return 3;
    }
    for (int i = 0; i < record.regionCount; ++i) {
        std::fprintf(stderr, "block %d: %d %d %d %d\n", i + 1, blocks[i].left, blocks[i].top,
                     blocks[i].right, blocks[i].bottom);
    }

    const bool recognised = PrintText(page, tessdata, "corrected page");
    pixDestroy(&page);
    if (!recognised) {
        std::fprintf(stderr, "ocr_page: no Tesseract English data (tesseract-ocr-eng)\n");
        return 77;
    }
    return 0;
}
