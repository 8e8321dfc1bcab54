// SPDX-License-Identifier: BSD-2-Clause
// output_file.cpp - output formats, encoding in memory, and writing through
// a temporary file or to standard output.
#include "output_file.h"

#include "interruption.h"
#include "leptonica_handles.h"
#include "page_reader.h"
#include "temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

namespace reverse_video {

namespace {

// Chooses an output format and writes pages in it. The format comes from an extension, looked up
// in one table that also supplies the list for the help and error texts, or from the input's own
// format. WriteImageFile then refuses page counts the format cannot hold, encodes the whole file
// in memory and only afterwards touches the destination, so a failed encoding leaves it as it was.
// Standard output gets the bytes directly; a named file gets them through a temporary one that is
// committed after it has been written and closed.
struct Extension {
    const char *name;
    OutputFormat format;
};

// Every extension the tool writes, in the order --help lists them.
constexpr Extension kExtensions[] = {
    {"tif", OutputFormat::Tiff}, {"tiff", OutputFormat::Tiff}, {"pdf", OutputFormat::Pdf},
    {"png", OutputFormat::Png},  {"pbm", OutputFormat::Pbm},   {"pgm", OutputFormat::Pgm},
    {"ppm", OutputFormat::Ppm},  {"pnm", OutputFormat::Pnm},   {"bmp", OutputFormat::Bmp},
    {"jpg", OutputFormat::Jpeg}, {"jpeg", OutputFormat::Jpeg}, {"gif", OutputFormat::Gif},
    {"webp", OutputFormat::WebP},
};

// The PDF page size comes from the image's resolution; a page that states
// none is taken to be a 300-ppi scan.
constexpr l_int32 kDefaultPdfResolution = 300;

std::string Lowered(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // signed char gives for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension of the last part of path, without the dot; empty for none
// (a leading dot starts a hidden name, not an extension).
std::string ExtensionOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // For "scans.d/page" start is 8 and the dot is at 5, so the dot belongs to the folder; for
    // "a/.tif" both are 2, a hidden name. A dot at the very end gives an empty extension as well.
    if (dot == std::string::npos || dot <= start) {
        return {};
    }
    return path.substr(dot + 1);
}

// Leptonica's encoders hand out memory from its own allocator, so it must go back through
// lept_free, not delete.
struct LeptonicaFree {
    void operator()(l_uint8 *data) const { lept_free(data); }
};
using LeptonicaBytes = std::unique_ptr<l_uint8, LeptonicaFree>;

struct Encoded {
    LeptonicaBytes data;
    std::size_t size = 0;
};

// One PDF page of pix; its G4 encoder uses a scratch file of Leptonica's.
bool EncodePdfPage(Pix *pix, Encoded &page) {
    // The resolution sets the page size: 2550 pixels at 300 per inch make 8.5 inches.
    const l_int32 stated = pixGetXRes(pix);
    const l_int32 resolution = stated > 0 ? stated : kDefaultPdfResolution;
    const l_int32 type = pixGetDepth(pix) == 1 ? L_G4_ENCODE : L_FLATE_ENCODE;
    l_uint8 *data = nullptr;
    // Must stay a named object: an unnamed one would be destroyed before the conversion below
    // starts.
    const ScratchFileUse scratch;
    const bool encoded = pixConvertToPdfData(pix, type, 0, &data, &page.size, 0, 0, resolution,
                                             nullptr, nullptr, 0) == 0;
    // Taken over before the result is looked at, so that whatever was allocated is freed on
    // failure too.
    page.data.reset(data);
    return encoded && data != nullptr;
}

// All pages as one PDF: each page encoded alone, then the pages joined.
bool EncodePdf(const std::vector<Pix *> &pages, Encoded &file) {
    L_PTRA *pageData = ptraCreate(static_cast<l_int32>(pages.size()));
    bool encoded = pageData != nullptr;
    for (std::size_t i = 0; encoded && i < pages.size(); ++i) {
        Encoded page;
        encoded = EncodePdfPage(pages[i], page);
        // l_byteaInitFromMem copies the bytes, so page may be freed at the end of each turn.
        L_BYTEA *bytes = encoded ? l_byteaInitFromMem(page.data.get(), page.size) : nullptr;
        encoded = bytes != nullptr && ptraAdd(pageData, bytes) == 0;
        // Once ptraAdd succeeds the array holds bytes and the loop at the end frees it; if the add
        // fails, it must be freed here.
        if (!encoded && bytes != nullptr) l_byteaDestroy(&bytes);
    }
    l_uint8 *data = nullptr;
    if (encoded) {
        encoded = ptraConcatenatePdfToData(pageData, nullptr, &data, &file.size) == 0 &&
                  data != nullptr;
        file.data.reset(data);
    }
    if (pageData != nullptr) {
        l_int32 count = 0;
        ptraGetActualCount(pageData, &count);
        for (l_int32 i = 0; i < count; ++i) {
            // Removing without compaction leaves the later items at their indexes, so i reaches
            // each of them.
            auto *bytes = static_cast<L_BYTEA *>(ptraRemove(pageData, i, L_NO_COMPACTION));
            l_byteaDestroy(&bytes);
        }
        // With these flags ptraDestroy frees the array but not its items, hence the loop before
        // it.
        ptraDestroy(&pageData, 0, 0);
    }
    return encoded;
}

// The page at the depth a PNM flavour holds: PGM 8-bit grey, PPM 24-bit
// colour (both 0 for black, as the page's 1 bpp has 1 for black).
Pix *PnmFlavour(Pix *pix, OutputFormat format) {
    // The result is the caller's own reference in every case: a new image or a clone, which only
    // raises the reference count. One pixDestroy is therefore right for both. It is null if a
    // conversion fails.
    const l_int32 depth = pixGetDepth(pix);
    if (format == OutputFormat::Pgm && depth != 8) return pixConvertTo8(pix, 0);
    if (format == OutputFormat::Ppm && depth != 32) return pixConvertTo32(pix);
    return pixClone(pix);
}

// The four PNM names share one Leptonica format, whose writer picks the flavour by depth;
// PnmFlavour must set that depth first. EncodePages deals with TIFF and PDF before it gets here.
l_int32 LeptonicaFormat(OutputFormat format) {
    switch (format) {
        case OutputFormat::Png: return IFF_PNG;
        case OutputFormat::Bmp: return IFF_BMP;
        case OutputFormat::Jpeg: return IFF_JFIF_JPEG;
        case OutputFormat::Gif: return IFF_GIF;
        case OutputFormat::WebP: return IFF_WEBP;
        default: return IFF_PNM;
    }
}

// The file's bytes, pages in order; false when Leptonica cannot encode
// them in this format.
bool EncodePages(const std::vector<Pix *> &pages, OutputFormat format, Encoded &file) {
    l_uint8 *data = nullptr;
    bool encoded = false;
    if (format == OutputFormat::Pdf) {
        return EncodePdf(pages, file);
    }
    if (format == OutputFormat::Tiff && pages.size() > 1) {
        Pixa *pixa = pixaCreate(static_cast<l_int32>(pages.size()));
        encoded = pixa != nullptr;
        for (std::size_t i = 0; encoded && i < pages.size(); ++i) {
            // L_CLONE shares the image, so pixaDestroy drops only the added references and the
            // caller keeps its pages.
            encoded = pixaAddPix(pixa, pages[i], L_CLONE) == 0;
        }
        // 1-bpp pages are written in G4, deeper ones with zip.
        encoded = encoded && pixaWriteMemMultipageTiff(&data, &file.size, pixa) == 0;
        pixaDestroy(&pixa);
    } else if (format == OutputFormat::Tiff) {
        // G4 is defined for 1 bpp only; anything else (an overlay) is kept
        // lossless with zip compression.
        const l_int32 compression = pixGetDepth(pages[0]) == 1 ? IFF_TIFF_G4 : IFF_TIFF_ZIP;
        encoded = pixWriteMemTiff(&data, &file.size, pages[0], compression) == 0;
    } else if (format == OutputFormat::Pbm && pixGetDepth(pages[0]) != 1) {
        encoded = false;  // PBM holds black and white only
    } else {
        // Writes the first page only; WriteImageFile has already refused several pages for these
        // formats.
        PixHandle flavour(PnmFlavour(pages[0], format));
        encoded = flavour &&
                  pixWriteMem(&data, &file.size, flavour.get(), LeptonicaFormat(format)) == 0;
    }
    file.data.reset(data);
    return encoded && data != nullptr;
}

// Writes all of bytes to fd; false with errno set on failure.
bool WriteAll(int fd, const l_uint8 *bytes, std::size_t size) {
    while (size > 0) {
        // write may take only part, as a pipe often does: of 100000 bytes it may accept 65536, and
        // the next turn sends the other 34464. A call interrupted by a signal is simply repeated.
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// Ignores case, so "TIF" finds "tif". format is left alone when nothing matches.
bool FormatOfExtension(const std::string &extension, OutputFormat &format) {
    const std::string lowered = Lowered(extension);
    for (const Extension &known : kExtensions) {
        if (lowered == known.name) {
            format = known.format;
            return true;
        }
    }
    return false;
}

bool FormatOfName(const std::string &path, OutputFormat &format, std::string &error) {
    const std::string extension = ExtensionOf(path);
    // A name such as "out" or "-" is no error: the caller gets FollowInput and must settle the
    // real format from the input.
    if (extension.empty()) {
        format = OutputFormat::FollowInput;
        return true;
    }
    if (FormatOfExtension(extension, format)) {
        return true;
    }
    error = "cannot write ." + extension + " files (" + path + "); the output formats are " +
            WritableExtensions();
    return false;
}

std::string WritableExtensions() {
    std::string list;
    for (const Extension &known : kExtensions) {
        list += (list.empty() ? "" : ", ") + std::string(known.name);
    }
    return list;
}

OutputFormat FormatFollowingInput(l_int32 inputFormat) {
    // Leptonica has a separate format code for each TIFF compression, so one case label would not
    // cover them.
    if (IsTiffFormat(inputFormat)) return OutputFormat::Tiff;
    switch (inputFormat) {
        case IFF_PNM: return OutputFormat::Pnm;
        case IFF_BMP: return OutputFormat::Bmp;
        case IFF_JFIF_JPEG: return OutputFormat::Jpeg;
        case IFF_GIF: return OutputFormat::Gif;
        case IFF_WEBP: return OutputFormat::WebP;
        // PNG is lossless and takes any depth the pages may have.
        default: return OutputFormat::Png;
    }
}

std::string FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::FollowInput: return "the input's format";
        case OutputFormat::Tiff: return "TIFF";
        case OutputFormat::Pdf: return "PDF";
        case OutputFormat::Png: return "PNG";
        case OutputFormat::Pbm: return "PBM";
        case OutputFormat::Pgm: return "PGM";
        case OutputFormat::Ppm: return "PPM";
        case OutputFormat::Pnm: return "PNM";
        case OutputFormat::Bmp: return "BMP";
        case OutputFormat::Jpeg: return "JPEG";
        case OutputFormat::Gif: return "GIF";
        case OutputFormat::WebP: return "WebP";
    }
    return "an unknown format";
}

bool SameFile(const std::string &a, const std::string &b) {
    // Comparing device and inode sees through symbolic links, hard links and different spellings
    // of a path. If either file does not exist the result is false.
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteImageFile(const std::string &path, const std::vector<Pix *> &pages, OutputFormat format,
                    std::string &error) {
    const std::string shown = IsStandardStream(path) ? "standard output" : path;
    if (pages.empty()) {
        error = "nothing to write";
        return false;
    }
    if (pages.size() > 1 && format != OutputFormat::Tiff && format != OutputFormat::Pdf) {
        error = "cannot write " + shown + ": " + std::to_string(pages.size()) +
                " pages need a TIFF or PDF output, " + FormatName(format) + " holds one";
        return false;
    }
    Encoded file;
    if (!EncodePages(pages, format, file)) {
        error = "cannot write " + shown + " as " + FormatName(format);
        return false;
    }

    if (IsStandardStream(path)) {
        if (!WriteAll(STDOUT_FILENO, file.data.get(), file.size)) {
            // Kept at once, since later calls may change errno.
            const int failure = errno;
            error = NoteOutputFailure(failure)
                        ? "standard output closed"
                        : "cannot write standard output: " + std::string(std::strerror(failure));
            return false;
        }
        return true;
    }

    struct stat existing {};
    // A failing stat is no error here: usually the output just does not exist yet.
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, file.data.get(), file.size);
    const int writeError = errno;
    // Closed even after a failed write, so the descriptor is not leaked. The result counts because
    // some file systems report a write error only at close.
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
        DiscardTemporary(temporary);
        return false;
    }
    // Until this step an existing file at path keeps its old content.
    if (!CommitTemporary(temporary, path)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace reverse_video
