// SPDX-License-Identifier: BSD-2-Clause
// output_file.cpp - output formats and writing through a temporary file.
#include "output_file.h"

#include "page_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace reverse_video {

namespace {

std::string LowerExtension(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Creates a new, empty file beside path with a name no other writer uses
// (process id and a counter, created exclusively), mode 0666 less the
// umask like any other file the user makes. Returns its name, or an
// empty string with errno set.
std::string CreateTemporaryBeside(const std::string &path) {
    static std::atomic<unsigned long> counter{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + ".tmp" +
                                      std::to_string(static_cast<long>(getpid())) + "-" +
                                      std::to_string(counter.fetch_add(1));
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

}  // namespace

l_int32 OutputFormatFor(const std::string &path, l_int32 inputFormat) {
    const std::string extension = LowerExtension(path);
    if (extension == "tif" || extension == "tiff") return IFF_TIFF_G4;
    if (extension == "png") return IFF_PNG;
    if (extension == "pbm" || extension == "pnm" || extension == "pgm" || extension == "ppm")
        return IFF_PNM;
    if (extension == "bmp") return IFF_BMP;
    if (extension == "jpg" || extension == "jpeg") return IFF_JFIF_JPEG;
    if (extension == "gif") return IFF_GIF;
    if (extension == "webp") return IFF_WEBP;
    if (IsTiffFormat(inputFormat)) return IFF_TIFF_G4;
    switch (inputFormat) {
        case IFF_PNG:
        case IFF_PNM:
        case IFF_BMP:
        case IFF_JFIF_JPEG:
        case IFF_GIF:
        case IFF_WEBP:
            return inputFormat;
        default:
            return IFF_PNG;
    }
}

std::string FormatName(l_int32 format) {
    if (IsTiffFormat(format)) return "TIFF";
    switch (format) {
        case IFF_PNG: return "PNG";
        case IFF_PNM: return "PNM";
        case IFF_BMP: return "BMP";
        case IFF_JFIF_JPEG: return "JPEG";
        case IFF_GIF: return "GIF";
        case IFF_WEBP: return "WebP";
        default: return "format " + std::to_string(format);
    }
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteImageFile(const std::string &path, const std::vector<Pix *> &pages, l_int32 format,
                    std::string &error) {
    if (pages.empty()) {
        error = "nothing to write";
        return false;
    }
    if (pages.size() > 1 && !IsTiffFormat(format)) {
        error = "cannot write " + path + ": " + std::to_string(pages.size()) +
                " pages need a TIFF output, " + FormatName(format) + " holds one";
        return false;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    const std::string temporary = CreateTemporaryBeside(path);
    if (temporary.empty()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = true;
    for (std::size_t i = 0; i < pages.size() && written; ++i) {
        if (IsTiffFormat(format)) {
            // G4 is defined for 1 bpp only; anything else (an overlay) is
            // kept lossless with zip compression.
            const l_int32 compression = pixGetDepth(pages[i]) == 1 ? IFF_TIFF_G4 : IFF_TIFF_ZIP;
            written = pixWriteTiff(temporary.c_str(), pages[i], compression, i == 0 ? "w" : "a") == 0;
        } else {
            written = pixWrite(temporary.c_str(), pages[i], format) == 0;
        }
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    if (!written) {
        error = "cannot write " + path + " as " + FormatName(format);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace reverse_video
