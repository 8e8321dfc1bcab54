// SPDX-License-Identifier: BSD-2-Clause
// page_reader.cpp - decoding, size checks and binarisation of input pages.
#include "page_reader.h"

#include "interruption.h"
#include "output_file.h"
#include "tiff_layout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace reverse_video {

namespace {

// Leptonica's PNM header reader refuses a side over 100000 pixels and reads
// the numbers as 32-bit ints, without saying which made it refuse. When it
// refuses a PNM file, the two size numbers after the magic "Pn" are read
// here, only to tell a too-large page from a damaged header; values beyond
// 2^40 are clamped there (too large either way).
bool ReadPnmStatedSize(const std::vector<unsigned char> &bytes, std::int64_t &width,
                       std::int64_t &height) {
    // Starts after the two-byte magic. The caller must already have recognised a PNM file, so that
    // at least two bytes exist and at cannot begin beyond the end.
    std::size_t at = 2;
    for (std::int64_t *number : {&width, &height}) {
        while (at < bytes.size() && (std::isspace(bytes[at]) != 0 || bytes[at] == '#')) {
            // The inner loop stops on the newline, which the next turn skips as white space;
            // several comment lines in a row are passed the same way.
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else {
                ++at;
            }
        }
        // A number must start here. "P5\n# scan\n640 480" gives 640 and 480, while a header that
        // ends early or holds other text gives false.
        if (at == bytes.size() || std::isdigit(bytes[at]) == 0) return false;
        *number = 0;
        // Clamping after every digit keeps the product within 64 bits however many digits follow:
        // the largest value formed is 10 * 2^40 + 9.
        for (; at < bytes.size() && std::isdigit(bytes[at]) != 0; ++at) {
            *number = std::min(*number * 10 + (bytes[at] - '0'), std::int64_t{1} << 40);
        }
    }
    return true;
}

// Makes a 1-bpp page (1 = ink) of a decoded page, with a note when it had
// to be binarised. Returns the status of the conversion.
ExitStatus BinarisePage(Pix *decoded, std::size_t pageNumber, bool severalPages,
                        PixHandle &binary, std::vector<std::string> &notes) {
    const l_int32 depth = pixGetDepth(decoded);
    const std::string where =
        severalPages ? "page " + std::to_string(pageNumber) + ": " : std::string();
    if (depth == 1 && pixGetColormap(decoded) == nullptr) {
        // A clone is a second reference to the same image, not a copy. For such a page InputPage's
        // original and binary share one raster, so changing either in place would change both.
        binary.reset(pixClone(decoded));
        return binary ? ExitStatus::Ok : ExitStatus::NoMemory;
    }
    if (depth == 1) {
        // A two-colour palette: map it to black and white by brightness.
        binary.reset(pixRemoveColormap(decoded, REMOVE_CMAP_TO_BINARY));
        return binary ? ExitStatus::Ok : ExitStatus::NoMemory;
    }
    // Other depths are turned away here, which is why a null image from the conversions below is
    // reported as lack of memory.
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
    // The 0 asks for plain grey values without a colormap, so that the histogram and the threshold
    // work on brightness and not on palette indices.
    PixHandle grey(pixConvertTo8(opaque.get(), 0));
    if (!grey) {
        return ExitStatus::NoMemory;
    }
    l_int32 threshold = 128;
    // A score fraction of 0.0 selects the plain Otsu split, and a sampling factor of 1 counts
    // every pixel.
    if (pixSplitDistributionFgBg(grey.get(), 0.0f, 1, &threshold, nullptr, nullptr,
                                 nullptr) != 0) {
        // Set again because a failed call need not leave threshold as it was; the page is then
        // split at mid-grey.
        threshold = 128;
    }
    // Pixels strictly below the threshold become 1: with 140, grey 139 is ink and grey 140 is
    // paper. The note below states the same rule.
    binary.reset(pixThresholdToBinary(grey.get(), threshold));
    if (!binary) {
        return ExitStatus::NoMemory;
    }
    notes.push_back(where + std::to_string(depth) +
                    " bits per pixel, binarised with a global Otsu threshold (grey < " +
                    std::to_string(threshold) + " is ink)");
    return ExitStatus::Ok;
}

// Starts from a fresh ReadResult, so a caller that returns it drops the pages and notes gathered
// so far, and format stays IFF_UNKNOWN.
ReadResult Failure(ExitStatus status, std::string message) {
    ReadResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

}  // namespace

// Leptonica gives each TIFF compression its own code, so comparing with IFF_TIFF alone would send
// compressed files down the single-image path of DecodeInputPages.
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
    // The sides are tested first, so the product is formed only for sides of at most 1000000 and
    // cannot overflow. The area limit still matters then: 30000 x 20000 is 600000000 pixels, over
    // the 536870912 allowed.
    if (width <= kMaxPageSide && height <= kMaxPageSide && width * height <= kMaxPageArea) {
        return {};
    }
    return "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels (at most " + std::to_string(kMaxPageSide) + " pixels a side and " +
           std::to_string(kMaxPageArea) + " pixels in all)";
}

ReadResult ReadInputPages(const std::string &path) {
    std::vector<unsigned char> bytes;
    std::string error;
    const ExitStatus read = ReadInputBytes(path, bytes, error);
    if (read != ExitStatus::Ok) {
        return Failure(read, error);
    }
    return DecodeInputPages(bytes);
}

ExitStatus ReadInputBytes(const std::string &path, std::vector<unsigned char> &bytes,
                          std::string &error) {
    if (IsStandardStream(path)) {
        // The length of standard input is not known, hence 0. The descriptor is not opened here,
        // so it is not closed here either.
        return ReadWholeStream(STDIN_FILENO, 0, bytes, error);
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &info) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return ExitStatus::InputUnreadable;
    }
    // Checked before opening: opening a FIFO would wait for a writer.
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return ExitStatus::InputUnreadable;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return ExitStatus::InputUnreadable;
    }
    // The size from stat is only a starting guess: a file that has since grown or shrunk is still
    // read to its actual end. Running out of memory comes back as a status, so close is reached in
    // that case too.
    const ExitStatus status = ReadWholeStream(fd, static_cast<std::size_t>(info.st_size), bytes, error);
    close(fd);
    return status;
}

ExitStatus ReadWholeStream(int fd, std::size_t expectedSize, std::vector<unsigned char> &bytes,
                           std::string &error) {
    try {
        // One byte more than expected, so that the end of file is seen
        // without growing; a stream of unknown length starts at 64 KiB.
        bytes.clear();
        bytes.resize(expectedSize > 0 ? expectedSize + 1 : std::size_t{1} << 16);
        std::size_t filled = 0;
        for (;;) {
            // A pipe may keep the tool waiting: look at the stop now and then.
            pollfd readable{fd, POLLIN, 0};
            // Waits at most 100 ms, which bounds how long a silent pipe can delay the look at
            // StopRequested.
            const int ready = poll(&readable, 1, 100);
            // A signal that breaks off the wait is no read error; it may be the very one that asks
            // for the stop, so control goes on to the test below.
            if (ready < 0 && errno != EINTR) {
                error = std::string("cannot read: ") + std::strerror(errno);
                return ExitStatus::InputUnreadable;
            }
            // Tested before ready is looked at, so a timeout, a signal and a steady flow of data
            // all pass through it.
            if (StopRequested()) {
                error = "interrupted while reading";
                return ExitStatus::InputUnreadable;
            }
            // Covers the timeout and the interrupted wait. A hang-up or a descriptor error makes
            // ready positive, and the read below then reports it as end of file or through errno.
            if (ready <= 0) continue;
            // Room must exist before the read: asking for zero bytes would return 0 and be
            // mistaken for the end of the file. Doubling keeps the number of reallocations small
            // for long streams.
            if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
            const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got == 0) break;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = std::string("cannot read: ") + std::strerror(errno);
                return ExitStatus::InputUnreadable;
            }
            filled += static_cast<std::size_t>(got);
        }
        // Cuts off the unused tail, so that size() is the file's length. After a failure bytes may
        // hold a partial file or filler, and only Ok makes it usable.
        bytes.resize(filled);
    } catch (const std::bad_alloc &) {
        error = "out of memory for the file's bytes";
        return ExitStatus::NoMemory;
    }
    return ExitStatus::Ok;
}

// Works in three stages: recognise the format from the first bytes, check the stated sizes and
// layouts and decode, then measure each decoded page again and binarise it. The first failure ends
// the whole call, so a file with one bad page yields no pages.
ReadResult DecodeInputPages(const std::vector<unsigned char> &bytes) {
    if (bytes.empty()) {
        return Failure(ExitStatus::InputCorrupt, "empty file");
    }
    // Leptonica's format test reads the first dozen bytes whatever the size.
    unsigned char head[16] = {};
    std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormatBuffer(head, &format) != 0) {
        // An unknown format is not refused here; it goes to the non-TIFF branch, where the header
        // reader turns it down with a message.
        format = IFF_UNKNOWN;
    }

    ReadResult result;
    result.format = format;
    std::vector<PixHandle> decoded;
    if (IsTiffFormat(format)) {
        std::vector<TiffPageLayout> layouts;
        std::string error;
        if (!ReadTiffLayouts(bytes.data(), bytes.size(), layouts, error)) {
            return Failure(ExitStatus::InputCorrupt, error);
        }
        // This loop finishes before the first raster is made, so an oversized third page refuses
        // the file without decoding pages 1 and 2.
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const std::string where =
                layouts.size() > 1 ? "page " + std::to_string(i + 1) + ": " : std::string();
            const std::string tooLarge = PageSizeProblem(layouts[i].width, layouts[i].height);
            if (!tooLarge.empty()) {
                return Failure(ExitStatus::TooLarge, where + tooLarge);
            }
            if (!IsDecodableLayout(layouts[i])) {
                return Failure(ExitStatus::UnsupportedDepth,
                               where + "unsupported pixel layout: " + LayoutText(layouts[i]));
            }
        }
        // Offset 0 asks for the first page. Each call moves it to the next page and sets it back
        // to 0 after the last, so 0 marks both start and end and the test has to come after the
        // read.
        std::size_t offset = 0;
        do {
            PixHandle page(pixReadMemFromMultipageTiff(bytes.data(), bytes.size(), &offset));
            if (!page) {
                // decoded holds the pages read so far, so its size plus one is the number of the
                // page that failed.
                return Failure(ExitStatus::InputCorrupt,
                               "cannot decode page " + std::to_string(decoded.size() + 1) +
                                   ": truncated or corrupt");
            }
            decoded.push_back(std::move(page));
        } while (offset != 0);
    } else {
        l_int32 width = 0;
        l_int32 height = 0;
        l_int32 bitsPerSample = 0;
        l_int32 samplesPerPixel = 0;
        l_int32 headerFormat = IFF_UNKNOWN;  // left unset when the header is refused
        if (pixReadHeaderMem(bytes.data(), bytes.size(), &headerFormat, &width, &height,
                             &bitsPerSample, &samplesPerPixel, nullptr) != 0) {
            std::int64_t statedWidth = 0;
            std::int64_t statedHeight = 0;
            // "P4 2000000 10" is reported as too large here. A stated size within the limits falls
            // through to the damaged-header message.
            if (format == IFF_PNM && ReadPnmStatedSize(bytes, statedWidth, statedHeight)) {
                std::string tooLarge = PageSizeProblem(statedWidth, statedHeight);
                if (!tooLarge.empty()) {
                    return Failure(ExitStatus::TooLarge, tooLarge);
                }
            }
            return Failure(ExitStatus::InputCorrupt,
                           "not a readable image (unknown format or damaged header)");
        }
        // Formats that store sizes unsigned show a huge one as negative here.
        const auto statedWidth = width < 0 ? std::int64_t{width} + (std::int64_t{1} << 32)
                                           : std::int64_t{width};
        // A stored 3000000000 arrives as -1294967296, and adding 2^32 restores it. Left negative,
        // it would pass the upper limits in PageSizeProblem.
        const auto statedHeight = height < 0 ? std::int64_t{height} + (std::int64_t{1} << 32)
                                             : std::int64_t{height};
        std::string tooLarge = PageSizeProblem(statedWidth, statedHeight);
        if (!tooLarge.empty()) {
            return Failure(ExitStatus::TooLarge, tooLarge);
        }
        const bool knownSampleSize = bitsPerSample == 1 || bitsPerSample == 2 ||
                                     bitsPerSample == 4 || bitsPerSample == 8 ||
                                     bitsPerSample == 16;
        // One to four samples cover grey, grey with alpha, RGB and RGB with alpha.
        if (!knownSampleSize || samplesPerPixel < 1 || samplesPerPixel > 4) {
            return Failure(ExitStatus::UnsupportedDepth,
                           "unsupported pixel layout: " + std::to_string(bitsPerSample) +
                               " bits per sample, " + std::to_string(samplesPerPixel) +
                               " samples per pixel");
        }
        PixHandle page(pixReadMem(bytes.data(), bytes.size()));
        if (!page) {
            return Failure(ExitStatus::InputCorrupt, "cannot decode: truncated or corrupt");
        }
        decoded.push_back(std::move(page));
    }

    const bool severalPages = decoded.size() > 1;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        Pix *page = decoded[i].get();
        // Measured again on the raster itself, since the earlier checks saw only what the header
        // stated.
        const std::string tooLarge = PageSizeProblem(pixGetWidth(page), pixGetHeight(page));
        if (!tooLarge.empty()) {
            return Failure(ExitStatus::TooLarge, "page " + std::to_string(i + 1) + ": " + tooLarge);
        }
        InputPage input;
        const ExitStatus status = BinarisePage(page, i + 1, severalPages, input.binary, result.notes);
        if (status == ExitStatus::UnsupportedDepth) {
            // The depth is read through page, which is still valid because decoded[i] keeps the
            // image until the move below.
            return Failure(status, "unsupported depth: " + std::to_string(pixGetDepth(page)) +
                                       " bits per pixel");
        }
        // Only NoMemory can be left here, as BinarisePage has no other failure.
        if (status != ExitStatus::Ok) {
            return Failure(status, "out of memory while binarising");
        }
        // Moved last, after the final use of page. Pages are appended in file order, so
        // result.pages[0] is page 1 in the messages.
        input.original = std::move(decoded[i]);
        result.pages.push_back(std::move(input));
    }
    return result;
}

}  // namespace reverse_video
