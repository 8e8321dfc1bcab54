// SPDX-License-Identifier: BSD-2-Clause
// run_page: runs ReverseVideo on one page read from a file and writes the
// outcome to another file, for the differential test against the model.
//
// Input (argv[1]), little-endian:
//   int32 width, int32 height, int32 maxRegions, int32 initialRegionCount,
//   then height rows of (width + 7) / 8 bytes each (no rows when a size is
//   negative, no bytes per row when width <= 0).
// Output (argv[2]), little-endian:
//   int32 result, int32 regionCount,
//   then regionCount rectangles of four int32 (left, top, right, bottom)
//   when 0 <= regionCount <= maxRegions (and within the entries allocated),
//   none otherwise; entries the library did not write hold 0x5A17C3E9,
//   then the page rows as in the input.
//
// Each row is allocated on its own with guard bytes after it, the output
// array has a guard entry after the last entry the library may write, and
// the record's fields that the library must not write are checked too.
// The program exits with status 2 (and a message) when any of them changed.
// With RUN_PAGE_EXACT_ROWS set in the environment, rows get no guard bytes
// at all, so that a build with AddressSanitizer reports any access beyond a
// row's last byte, reads included.

#include "reverse.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kGuardBytes = 16;
constexpr unsigned char kGuardByte = 0xA5;
constexpr std::int32_t kRectPattern = 0x5A17C3E9;
constexpr unsigned char kReservedByte = 0x3C;

bool ReadFile(const char* path, std::vector<unsigned char>& data) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    unsigned char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

std::int32_t GetInt32(const std::vector<unsigned char>& data, std::size_t at) {
    const std::uint32_t v = static_cast<std::uint32_t>(data[at]) |
                            (static_cast<std::uint32_t>(data[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(data[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(data[at + 3]) << 24);
    return static_cast<std::int32_t>(v);
}

void PutInt32(std::vector<unsigned char>& out, std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xFFu));
    }
}

bool IsPattern(const RegionRect& r) {
    return r.left == kRectPattern && r.top == kRectPattern &&
           r.right == kRectPattern && r.bottom == kRectPattern;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run_page INPUT OUTPUT\n");
        return 1;
    }
    std::vector<unsigned char> input;
    if (!ReadFile(argv[1], input) || input.size() < 16) {
        std::fprintf(stderr, "run_page: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::int32_t width = GetInt32(input, 0);
    const std::int32_t height = GetInt32(input, 4);
    const std::int32_t maxRegions = GetInt32(input, 8);
    const std::int32_t initialCount = GetInt32(input, 12);

    const std::size_t rowBytes =
        width > 0 ? (static_cast<std::size_t>(width) + 7u) / 8u : 0u;
    const std::size_t rowCount = height > 0 ? static_cast<std::size_t>(height) : 0u;
    if (rowCount != 0 && (input.size() - 16u) / rowCount < rowBytes) {
        std::fprintf(stderr, "run_page: %s is too short for its page\n", argv[1]);
        return 1;
    }
    if (input.size() != 16u + rowCount * rowBytes) {
        std::fprintf(stderr, "run_page: %s has the wrong length\n", argv[1]);
        return 1;
    }

    // One allocation per row, each followed by guard bytes.
    const std::size_t guardBytes = std::getenv("RUN_PAGE_EXACT_ROWS") != nullptr ? 0u : kGuardBytes;
    std::vector<std::vector<unsigned char>> storage(rowCount);
    std::vector<unsigned char*> rowTable(rowCount + 1, nullptr);
    for (std::size_t y = 0; y < rowCount; ++y) {
        // (a row of width 0 still gets one byte, so that its pointer is valid)
        storage[y].assign(rowBytes + guardBytes > 0 ? rowBytes + guardBytes : 1u, kGuardByte);
        storage[y].shrink_to_fit();
        std::memcpy(storage[y].data(), input.data() + 16u + y * rowBytes, rowBytes);
        rowTable[y] = storage[y].data();
    }

    // Room for every entry the library may write: maxRegions, but no more
    // than the blocks a page of this size can hold (each needs a seed of
    // its own, and a line yields at most one seed per 52 pixels), with a
    // floor of 64 entries so that small counts always fit.
    std::size_t entries = 0;
    if (maxRegions > 0) {
        std::int64_t most = 64;
        if (width > 0 && height > 0) {
            most += static_cast<std::int64_t>(height) * ((static_cast<std::int64_t>(width) + 1) / 52) +
                    static_cast<std::int64_t>(width) * ((static_cast<std::int64_t>(height) + 1) / 52);
        }
        const std::int64_t wanted = maxRegions < most ? maxRegions : most;
        entries = static_cast<std::size_t>(wanted);
    }
    std::vector<RegionRect> regions(entries + 1);
    for (RegionRect& r : regions) {
        r.left = r.top = r.right = r.bottom = kRectPattern;
    }

    ReverseVideoPage page;
    std::memset(&page, 0, sizeof page);
    page.width = width;
    page.height = height;
    std::memset(page.reserved1, kReservedByte, sizeof page.reserved1);
    std::memset(page.reserved2, kReservedByte, sizeof page.reserved2);
    page.rows = rowTable.data();
    page.maxRegions = maxRegions;
    page.regionCount = initialCount;
    page.regions = regions.data();
    const ReverseVideoPage before = page;

    const int result = ReverseVideo(&page);

    bool damaged = false;
    if (page.width != before.width || page.height != before.height ||
        page.rows != before.rows || page.maxRegions != before.maxRegions ||
        page.regions != before.regions ||
        std::memcmp(page.reserved1, before.reserved1, sizeof page.reserved1) != 0 ||
        std::memcmp(page.reserved2, before.reserved2, sizeof page.reserved2) != 0) {
        std::fprintf(stderr, "run_page: a read-only field of the record was written\n");
        damaged = true;
    }
    for (std::size_t y = 0; y < rowCount; ++y) {
        if (rowTable[y] != storage[y].data()) {
            std::fprintf(stderr, "run_page: row pointer %zu was changed\n", y);
            damaged = true;
        }
        for (std::size_t i = rowBytes; i < rowBytes + guardBytes; ++i) {
            if (storage[y][i] != kGuardByte) {
                std::fprintf(stderr, "run_page: guard byte %zu after row %zu was written\n",
                             i - rowBytes, y);
                damaged = true;
                break;
            }
        }
    }
    const std::int32_t count = page.regionCount;
    const bool countValid = count >= 0 && count <= maxRegions &&
                            static_cast<std::size_t>(count) <= entries;
    const std::size_t reported = countValid ? static_cast<std::size_t>(count) : 0u;
    if (!countValid && count != initialCount) {
        std::fprintf(stderr, "run_page: regionCount %d is outside 0 .. %d\n",
                     static_cast<int>(count), static_cast<int>(maxRegions));
        damaged = true;
    }
    for (std::size_t i = reported; i < regions.size(); ++i) {
        if (!IsPattern(regions[i])) {
            std::fprintf(stderr, "run_page: output entry %zu (beyond regionCount %d) was written\n",
                         i, static_cast<int>(count));
            damaged = true;
            break;
        }
    }

    std::vector<unsigned char> output;
    PutInt32(output, static_cast<std::int32_t>(result));
    PutInt32(output, count);
    for (std::size_t i = 0; i < reported; ++i) {
        PutInt32(output, regions[i].left);
        PutInt32(output, regions[i].top);
        PutInt32(output, regions[i].right);
        PutInt32(output, regions[i].bottom);
    }
    for (std::size_t y = 0; y < rowCount; ++y) {
        output.insert(output.end(), storage[y].begin(),
                      storage[y].begin() + static_cast<std::ptrdiff_t>(rowBytes));
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "run_page: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool written = std::fwrite(output.data(), 1, output.size(), f) == output.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "run_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return damaged ? 2 : 0;
}
