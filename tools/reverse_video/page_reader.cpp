// SPDX-License-Identifier: BSD-2-Clause
// page_reader.cpp - decoding, size checks and binarisation of input pages.
#include "page_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace reverse_video {

namespace {

// Reads one header number of a PNM file into a 64-bit value, skipping
// white space and comments. Values beyond 2^40 are clamped there: they are
// too large either way. Returns false on a malformed header.
bool ReadPnmNumber(std::FILE *file, std::int64_t &value) {
    int c = std::fgetc(file);
    while (c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = std::fgetc(file);
            }
        }
        c = std::fgetc(file);
    }
    if (c < '0' || c > '9') {
        return false;
    }
    value = 0;
    while (c >= '0' && c <= '9') {
        if (value < (std::int64_t{1} << 40)) {
            value = value * 10 + (c - '0');
        }
        c = std::fgetc(file);
    }
    return true;
}

// The size stated by a PNM header (P1 to P6). Leptonica's own header reader
// refuses sizes beyond its limits without saying why, so the tool reads
// the two numbers itself to tell a too-large page from a corrupt one.
bool ReadPnmSize(const std::string &path, std::int64_t &width, std::int64_t &height) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const int p = std::fgetc(file);
    const int digit = std::fgetc(file);
    const bool ok = p == 'P' && digit >= '1' && digit <= '6' &&
                    ReadPnmNumber(file, width) && ReadPnmNumber(file, height);
    std::fclose(file);
    return ok;
}

// The sample layout of a TIFF's first page, read from its first directory.
// Leptonica's TIFF header reader refuses layouts it cannot decode (such as
// 32-bit or floating-point samples) without saying why; this tells such
// a file from a damaged one.
struct TiffSampleLayout {
    std::uint32_t bitsPerSample = 1;
    std::uint32_t samplesPerPixel = 1;
    std::uint32_t sampleFormat = 1;  // 1 = unsigned integer
};

bool ReadTiffSampleLayout(const std::string &path, TiffSampleLayout &layout) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char header[8];
    bool ok = std::fread(header, 1, 8, file) == 8 &&
              ((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'));
    const bool little = header[0] == 'I';
    auto number = [&](const unsigned char *bytes, int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const int at = little ? count - 1 - i : i;
            value = (value << 8) | bytes[at];
        }
        return value;
    };
    unsigned char entry[12];
    if (ok) {
        ok = std::fseek(file, static_cast<long>(number(header + 4, 4)), SEEK_SET) == 0 &&
             std::fread(entry, 1, 2, file) == 2;
    }
    const std::uint32_t entries = ok ? number(entry, 2) : 0;
    for (std::uint32_t i = 0; ok && i < entries; ++i) {
        ok = std::fread(entry, 1, 12, file) == 12;
        const std::uint32_t tag = number(entry, 2);
        const std::uint32_t type = number(entry + 2, 2);
        // A SHORT value sits in the first two bytes of the value field; for
        // several values (one per sample) the first is as good as any.
        const std::uint32_t count = number(entry + 4, 4);
        const std::uint32_t value = type == 3 ? number(entry + 8, 2) : number(entry + 8, 4);
        if (type == 3 && count > 2) {
            continue;  // stored elsewhere; keep the defaults
        }
        if (tag == 258) layout.bitsPerSample = value;
        if (tag == 277) layout.samplesPerPixel = value;
        if (tag == 339) layout.sampleFormat = value;
    }
    std::fclose(file);
    return ok;
}

bool IsDecodableLayout(const TiffSampleLayout &layout) {
    const std::uint32_t bits = layout.bitsPerSample;
    return (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
           layout.samplesPerPixel >= 1 && layout.samplesPerPixel <= 4 && layout.sampleFormat == 1;
}

std::string LayoutText(const TiffSampleLayout &layout) {
    return std::to_string(layout.bitsPerSample) + " bits per sample, " +
           std::to_string(layout.samplesPerPixel) + " samples per pixel" +
           (layout.sampleFormat == 1 ? std::string()
                                     : ", sample format " + std::to_string(layout.sampleFormat));
}

// Makes a 1-bpp page (1 = ink) of a decoded page, with a note when it had
// to be binarised. Returns the status of the conversion.
ExitStatus BinarisePage(Pix *decoded, std::size_t pageNumber, bool severalPages,
                        PixHandle &binary, std::vector<std::string> &notes) {
    const l_int32 depth = pixGetDepth(decoded);
    const std::string where =
        severalPages ? "page " + std::to_string(pageNumber) + ": " : std::string();
    if (depth == 1 && pixGetColormap(decoded) == nullptr) {
        binary.reset(pixClone(decoded));
        return binary ? ExitStatus::Ok : ExitStatus::NoMemory;
    }
    if (depth == 1) {
        // A two-colour palette: map it to black and white by brightness.
        binary.reset(pixRemoveColormap(decoded, REMOVE_CMAP_TO_BINARY));
        return binary ? ExitStatus::Ok : ExitStatus::NoMemory;
    }
    if (depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) {
        return ExitStatus::UnsupportedDepth;
    }
    // Grey levels first (colour by luminance, transparency onto white),
    // then one global threshold that best splits the page's histogram into
    // ink and paper (Otsu's criterion).
    PixHandle opaque(depth == 32 && pixGetSpp(decoded) == 4 ? pixRemoveAlpha(decoded)
                                                            : pixClone(decoded));
    if (!opaque) {
        return ExitStatus::NoMemory;
    }
    PixHandle grey(pixConvertTo8(opaque.get(), 0));
    if (!grey) {
        return ExitStatus::NoMemory;
    }
    l_int32 threshold = 128;
    if (pixSplitDistributionFgBg(grey.get(), 0.0f, 1, &threshold, nullptr, nullptr,
                                 nullptr) != 0) {
        threshold = 128;
    }
    binary.reset(pixThresholdToBinary(grey.get(), threshold));
    if (!binary) {
        return ExitStatus::NoMemory;
    }
    notes.push_back(where + std::to_string(depth) +
                    " bits per pixel, binarised with a global Otsu threshold (grey < " +
                    std::to_string(threshold) + " is ink)");
    return ExitStatus::Ok;
}

ReadResult Failure(ExitStatus status, std::string message) {
    ReadResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

}  // namespace

bool IsTiffFormat(l_int32 format) {
    switch (format) {
        case IFF_TIFF:
        case IFF_TIFF_PACKBITS:
        case IFF_TIFF_RLE:
        case IFF_TIFF_G3:
        case IFF_TIFF_G4:
        case IFF_TIFF_LZW:
        case IFF_TIFF_ZIP:
        case IFF_TIFF_JPEG:
            return true;
        default:
            return false;
    }
}

std::string PageSizeProblem(std::int64_t width, std::int64_t height) {
    if (width <= kMaxPageSide && height <= kMaxPageSide && width * height <= kMaxPageArea) {
        return {};
    }
    return "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels (at most " + std::to_string(kMaxPageSide) + " pixels a side and " +
           std::to_string(kMaxPageArea) + " pixels in all)";
}

ReadResult ReadInputPages(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return Failure(ExitStatus::InputUnreadable,
                       std::string("cannot open: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Failure(ExitStatus::InputUnreadable, "not a regular file");
    }
    std::FILE *probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        return Failure(ExitStatus::InputUnreadable,
                       std::string("cannot open: ") + std::strerror(errno));
    }
    std::fclose(probe);
    if (info.st_size == 0) {
        return Failure(ExitStatus::InputCorrupt, "empty file");
    }

    l_int32 format = IFF_UNKNOWN;
    l_int32 width = 0;
    l_int32 height = 0;
    l_int32 bitsPerSample = 0;
    l_int32 samplesPerPixel = 0;
    if (pixReadHeader(path.c_str(), &format, &width, &height, &bitsPerSample,
                      &samplesPerPixel, nullptr) != 0) {
        std::int64_t statedWidth = 0;
        std::int64_t statedHeight = 0;
        if (ReadPnmSize(path, statedWidth, statedHeight)) {
            std::string tooLarge = PageSizeProblem(statedWidth, statedHeight);
            if (!tooLarge.empty()) {
                return Failure(ExitStatus::TooLarge, tooLarge);
            }
        }
        l_int32 magic = IFF_UNKNOWN;
        TiffSampleLayout layout;
        if (findFileFormat(path.c_str(), &magic) == 0 && IsTiffFormat(magic) &&
            ReadTiffSampleLayout(path, layout) && !IsDecodableLayout(layout)) {
            return Failure(ExitStatus::UnsupportedDepth,
                           "unsupported pixel layout: " + LayoutText(layout));
        }
        return Failure(ExitStatus::InputCorrupt,
                       "not a readable image (unknown format or damaged header)");
    }
    // Formats that store sizes unsigned show a huge one as negative here.
    const auto statedWidth = width < 0 ? std::int64_t{width} + (std::int64_t{1} << 32)
                                       : std::int64_t{width};
    const auto statedHeight = height < 0 ? std::int64_t{height} + (std::int64_t{1} << 32)
                                         : std::int64_t{height};
    std::string tooLarge = PageSizeProblem(statedWidth, statedHeight);
    if (!tooLarge.empty()) {
        return Failure(ExitStatus::TooLarge, tooLarge);
    }
    const bool knownSampleSize = bitsPerSample == 1 || bitsPerSample == 2 ||
                                 bitsPerSample == 4 || bitsPerSample == 8 ||
                                 bitsPerSample == 16;
    if (!knownSampleSize || samplesPerPixel < 1 || samplesPerPixel > 4) {
        return Failure(ExitStatus::UnsupportedDepth,
                       "unsupported pixel layout: " + std::to_string(bitsPerSample) +
                           " bits per sample, " + std::to_string(samplesPerPixel) +
                           " samples per pixel");
    }

    ReadResult result;
    result.format = format;
    std::vector<PixHandle> decoded;
    if (IsTiffFormat(format)) {
        std::size_t offset = 0;
        do {
            PixHandle page(pixReadFromMultipageTiff(path.c_str(), &offset));
            TiffSampleLayout layout;
            if (!page && decoded.empty() && ReadTiffSampleLayout(path, layout) &&
                !IsDecodableLayout(layout)) {
                return Failure(ExitStatus::UnsupportedDepth,
                               "unsupported pixel layout: " + LayoutText(layout));
            }
            if (!page) {
                return Failure(ExitStatus::InputCorrupt,
                               "cannot decode page " + std::to_string(decoded.size() + 1) +
                                   ": truncated or corrupt");
            }
            decoded.push_back(std::move(page));
        } while (offset != 0);
    } else {
        PixHandle page(pixRead(path.c_str()));
        if (!page) {
            return Failure(ExitStatus::InputCorrupt, "cannot decode: truncated or corrupt");
        }
        decoded.push_back(std::move(page));
    }

    const bool severalPages = decoded.size() > 1;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        Pix *page = decoded[i].get();
        tooLarge = PageSizeProblem(pixGetWidth(page), pixGetHeight(page));
        if (!tooLarge.empty()) {
            return Failure(ExitStatus::TooLarge, "page " + std::to_string(i + 1) + ": " + tooLarge);
        }
        InputPage input;
        const ExitStatus status = BinarisePage(page, i + 1, severalPages, input.binary, result.notes);
        if (status == ExitStatus::UnsupportedDepth) {
            return Failure(status, "unsupported depth: " + std::to_string(pixGetDepth(page)) +
                                       " bits per pixel");
        }
        if (status != ExitStatus::Ok) {
            return Failure(status, "out of memory while binarising");
        }
        input.original = std::move(decoded[i]);
        result.pages.push_back(std::move(input));
    }
    return result;
}

}  // namespace reverse_video
