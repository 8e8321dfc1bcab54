// SPDX-License-Identifier: BSD-2-Clause
// page_decoder.h - turns an arbitrary byte string into a page and a record.
//
// The fuzzer, the corpus replay and the thread stress test all work on
// pages made here. The bytes are read as a small drawing program, so that
// random input reaches every stage of a call: thick ink rectangles with
// light content (the shape of a reverse-video block), open frames, blobs,
// thin rules, noise, raw bytes copied into the rows as they come, and the
// marks of scans (support/scan_marks.h): speckled dark grounds with
// ragged rims, halftone photos, curved letters and scan borders.
//
// Layout of the input (a missing byte reads as 0, so every input, the
// empty one included, decodes to some page):
//
//   bytes 0-1  width:  little-endian 16 bits, modulo kMaxSide + 1
//   bytes 2-3  height: likewise
//   bytes 4-5  maxRegions: 16 bits v; v >= 0xFFF0 picks a limit value
//              (INT32_MAX, INT32_MIN, ...), else v modulo 302, minus 1
//   byte  6    flags: bit 0 starts the page as ink, bit 1 hands null
//              regions when maxRegions is 0 or less, bit 2 hands null rows
//              when height is 0
//   byte  7    seed of the spare bits after each row's last pixel
//   then       drawing commands, each an opcode byte (taken modulo 12)
//              and its operands, until the input ends or kMaxCommands
//              have run
#ifndef REVERSE_TESTS_FUZZ_PAGE_DECODER_H
#define REVERSE_TESTS_FUZZ_PAGE_DECODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reverse_fuzz {

inline constexpr int32_t kMaxSide = 400;
inline constexpr int kMaxCommands = 48;

// A page and the record fields that a call is made with. Each row holds
// exactly RowBytes(width) bytes, spare bits included.
struct DecodedPage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxRegions = 0;
    bool nullRegions = false;  // only when maxRegions <= 0
    bool nullRows = false;     // only when height == 0
    std::vector<std::vector<uint8_t>> rows;
};

// The bytes of a row that hold pixels.
inline int32_t PageRowBytes(int32_t width) { return width / 8 + (width % 8 != 0 ? 1 : 0); }

// The mask of the spare bits in a row's last byte; 0 when width is a
// multiple of 8.
inline uint8_t SpareBitMask(int32_t width) {
    return static_cast<uint8_t>(width % 8 == 0 ? 0u : 0xFFu >> (width % 8));
}

// Decodes data into a page; never fails.
DecodedPage DecodePage(const uint8_t *data, size_t size);

}  // namespace reverse_fuzz

#endif
