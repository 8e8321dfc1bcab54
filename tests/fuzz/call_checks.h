// SPDX-License-Identifier: BSD-2-Clause
// call_checks.h - runs ReverseVideo on a decoded page in guarded memory
// and checks what every call must show.
//
// Memory of a guarded call: the record and the row table are blocks of
// their own of exactly their size, every page row is a block of its own of
// RowBytes bytes followed by guard bytes, and the output array has one
// guard entry after its maxRegions entries (capped, see kRoomCap). Under
// AddressSanitizer a touch beyond any block is caught at once; the guard
// bytes and entries catch writes into memory the call was not given.
//
// A broken property prints what broke to stderr and aborts.
#ifndef REVERSE_TESTS_FUZZ_CALL_CHECKS_H
#define REVERSE_TESTS_FUZZ_CALL_CHECKS_H

#include <cstdint>
#include <vector>

#include "fuzz/page_decoder.h"
#include "reverse.h"

namespace reverse_fuzz {

// Entries of the output array that a call is given at most. A larger
// maxRegions is passed on as it is: no page of kMaxSide pixels a side can
// hold that many blocks, so the call never reaches the end of the array.
inline constexpr int32_t kRoomCap = 512;

// How one guarded call is laid out; two calls with different layouts on
// the same page must give the same result.
// The function called: the library's entry, or a reference implementation
// with the same contract for a differential run.
using ReverseEntry = int (*)(ReverseVideoPage *page);

struct CallLayout {
    uint8_t guardValue = 0xA5;  // the guard bytes after each row
    bool flipSpareBits = false; // hand the page with every spare bit inverted
    ReverseEntry entry = &ReverseVideo;
};

// What a call gave back: its result, its count, the entries it wrote and
// the page's rows afterwards (spare bits as the call left them).
struct CallResult {
    int result = -1;
    int32_t regionCount = 0;
    std::vector<RegionRect> rects;
    std::vector<std::vector<uint8_t>> rows;
};

// The count a call finds in the record before it runs.
inline constexpr int32_t kPresetCount = -7777;

// Runs one call on a fresh copy of page laid out as layout, checks every
// property that a single call must keep (see call_checks.cpp) and returns
// what it gave back.
CallResult RunGuardedCall(const DecodedPage &page, const CallLayout &layout);

// Runs the call on page and checks it: every single-call property, a
// repeat on a fresh copy with other guard bytes giving the same bytes,
// and a copy with inverted spare bits giving the same pixels. Built with
// REVERSE_FUZZ_DIFFERENTIAL (the fuzzer is), it also runs the per-pixel
// reference implementation on the page and requires the same bytes.
void CheckCall(const DecodedPage &page);

// True when both results hold the same result, count, entries and bytes.
bool SameResult(const CallResult &a, const CallResult &b);

}  // namespace reverse_fuzz

#endif
