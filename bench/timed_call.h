// SPDX-License-Identifier: BSD-2-Clause
// timed_call.h - how long a call takes on a benchmark page, timed as a
// host makes it: each call on a fresh copy of the page, made outside the
// timed part, with room for 64 blocks unless the caller asks for more.
#ifndef REVERSE_BENCH_TIMED_CALL_H
#define REVERSE_BENCH_TIMED_CALL_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "page_generator.h"
#include "reverse.h"

namespace reverse_bench {

struct CallTimes {
    int result = REVERSE_OK;  // the first result other than REVERSE_OK, if any
    int32_t blocks = -1;      // blocks the last call reported
    double medianNs = 0;
    double leastNs = 0;
};

// Makes `calls` calls (at least one) of `call` on copies of `original`,
// with room for maxRegions blocks (1 or more), and stops at the first that
// does not give REVERSE_OK.
inline CallTimes TimeCalls(const BenchPage &original, long calls,
                           int (*call)(ReverseVideoPage *), int32_t maxRegions = 64) {
    CallTimes times;
    std::vector<double> nanoseconds;
    std::vector<RegionRect> regions(static_cast<size_t>(maxRegions));
    for (long i = 0; i < std::max(calls, 1L); ++i) {
        BenchPage page = CopyPage(original);
        ReverseVideoPage record{};
        record.width = page.width;
        record.height = page.height;
        record.rows = page.rows.data();
        record.maxRegions = static_cast<int32_t>(regions.size());
        record.regions = regions.data();
        const auto start = std::chrono::steady_clock::now();
        const int result = call(&record);
        const auto stop = std::chrono::steady_clock::now();
        if (result != REVERSE_OK) {
            times.result = result;
            return times;
        }
        times.blocks = record.regionCount;
        nanoseconds.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    times.medianNs = nanoseconds[nanoseconds.size() / 2];
    times.leastNs = nanoseconds.front();
    return times;
}

}  // namespace reverse_bench

#endif
