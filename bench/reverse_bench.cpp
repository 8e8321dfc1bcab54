// SPDX-License-Identifier: BSD-2-Clause
// reverse_bench.cpp - how long ReverseVideo and each of its stages take on
// A4 pages at 300 and 600 dpi, clean and scan-like (page_generator.h),
// against two baselines on the same page: a memcpy of the page's bytes
// (the memory-speed floor) and the plain per-pixel form of the same code
// (tests/reference).
//
// Benchmarks are named stage/implementation/page, e.g.
// whole_call/library/300dpi/blocks or closing/per_pixel/600dpi/text, and
// memcpy/300dpi/blank. Every stage is timed on the input the driver would
// give it; a stage that changes its input gets a fresh copy before every
// iteration, made while the timer is paused, so the copy is not counted.
// After the run a table lists, for each page and stage, the median (or the
// single) real time of the library and of the per-pixel form, their
// ratio, and the library's time as a multiple of the page's memcpy; for
// the trace, the outline points traced and the time per point.
//
// The whole call is also timed as a host that uses its heap between
// calls would see it (whole_call_used_heap): before every call, with the
// timer paused, other work obtains and releases blocks of many sizes and
// keeps some of them until the next round, as an OCR engine does with
// its own data. The call's requests then meet a heap whose free memory
// has been merged, handed back to the system or cut up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/row_bitmap.h"
#include "correct/correct.h"
#include "detect/detect.h"
#include "mask/mask.h"
#include "page_generator.h"
#include "reference/reference.h"
#include "reverse.h"

namespace reverse_bench {

namespace {

namespace ref = reverse::reference;
using reverse::PixelPoint;
using reverse::RegionBox;

// The caller's output array: room for more blocks than any page holds.
constexpr int32_t kMaxRegions = 32;
constexpr int32_t kLeastBlockExtent = 120;

// One implementation of the stages: the library's or the per-pixel one.
struct Stages {
    const char *name;
    void (*complementCopy)(uint8_t *const *, const uint8_t *const *, int32_t, int32_t);
    void (*close)(uint8_t *const *, int32_t, int32_t);
    int32_t (*extractEdges)(uint8_t *const *, int32_t, int32_t);
    int32_t (*findSeeds)(uint8_t *const *, int32_t, int32_t, PixelPoint *, int32_t);
    int32_t (*trace)(uint8_t *const *, int32_t, int32_t, PixelPoint, PixelPoint *, int32_t,
                     int32_t *);
    int32_t (*isFrame)(const PixelPoint *, int32_t, int32_t, int32_t, int32_t *);
    void (*box)(const PixelPoint *, int32_t, int32_t, int32_t, RegionBox *);
    bool (*density)(uint8_t *const *, int32_t, int32_t, const RegionBox &);
    int32_t (*invert)(uint8_t *const *, int32_t, int32_t, const PixelPoint *, int32_t,
                      const RegionBox &);
    int (*wholeCall)(ReverseVideoPage *);
};

const Stages kLibrary{"library",           reverse::ComplementCopyRows, reverse::CloseShortRuns,
                      reverse::ExtractEdges, reverse::FindSeeds,        reverse::TraceRegion,
                      reverse::IsFrameShape, reverse::ComputeRegionBox, reverse::HasReverseDensity,
                      reverse::InvertRegion, ReverseVideo};
const Stages kPerPixel{"per_pixel",      ref::ComplementCopyRows, ref::CloseShortRuns,
                       ref::ExtractEdges, ref::FindSeeds,         ref::TraceRegion,
                       ref::IsFrameShape, ref::ComputeRegionBox,  ref::HasReverseDensity,
                       ref::InvertRegion, ref::ReverseVideoReference};

// A bitmap laid out like the driver's working mask: one allocation of
// width / 8 + 1 bytes per row.
struct MaskBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t *> rows;

    MaskBitmap(int32_t w, int32_t h) : width(w), height(h) {
        storage.assign(static_cast<size_t>(h),
                       std::vector<uint8_t>(static_cast<size_t>(reverse::AllocatedRowBytes(w))));
        for (auto &row : storage) rows.push_back(row.data());
    }
    MaskBitmap(const MaskBitmap &other) : MaskBitmap(other.width, other.height) {
        CopyFrom(other);
    }
    MaskBitmap &operator=(const MaskBitmap &) = delete;
    void CopyFrom(const MaskBitmap &other) {
        for (size_t y = 0; y < storage.size(); ++y)
            std::memcpy(rows[y], other.rows[y], storage[y].size());
    }
};

// An accepted block as the driver hands it to the inversion.
struct Block {
    std::vector<PixelPoint> points;
    RegionBox box;
};

// A page with every stage's input made ready by the per-pixel stages.
struct Prepared {
    BenchPage page;
    MaskBitmap complemented;  // the working mask as built
    MaskBitmap closed;        // after the short-run closing
    MaskBitmap outlines;      // after edge extraction
    std::vector<PixelPoint> seeds;
    std::vector<Block> blocks;
    // Every non-empty trace of the region loop, as the frame test gets
    // it: the list and the count it is given.
    std::vector<std::vector<PixelPoint>> traces;
    int64_t pointsTraced = 0;  // recorded points of all traces
    int32_t blocksFound = 0;
    int32_t pointCapacity = 0;

    explicit Prepared(BenchPage p)
        : page(std::move(p)),
          complemented(page.width, page.height),
          closed(page.width, page.height),
          outlines(page.width, page.height) {}
};

// Runs the region loop of the driver with the given stages on a mask,
// against page; returns the accepted blocks. With invert set the blocks
// are rewritten in the page as the driver does.
std::vector<Block> RegionLoop(const Stages &stages, uint8_t *const *mask, BenchPage &page,
                              const std::vector<PixelPoint> &seeds,
                              std::vector<PixelPoint> &points, bool invert,
                              std::vector<std::vector<PixelPoint>> *traces = nullptr) {
    std::vector<Block> accepted;
    const auto capacity = static_cast<int32_t>(points.size());
    for (const PixelPoint seed : seeds) {
        int32_t traced = 0;
        if (stages.trace(mask, page.width, page.height, seed, points.data(), capacity, &traced) != 0)
            break;
        if (traced == 0) continue;
        // The library's driver takes the length from the trace's count;
        // the per-pixel driver searches the list for the closing copy.
        const int32_t recorded = &stages == &kLibrary ? traced - 1
                                                      : ref::TracedLength(points.data(), capacity);
        const int32_t tested = recorded - 1;
        if (traces != nullptr)
            traces->emplace_back(points.begin(), points.begin() + recorded);
        int32_t frame = 0;
        if (stages.isFrame(points.data(), tested, page.width, page.height, &frame) != 0) break;
        if (frame != 1) continue;
        RegionBox box{};
        stages.box(points.data(), tested, page.width, page.height, &box);
        if (!(box.x1 - box.x0 > kLeastBlockExtent || box.y1 - box.y0 > kLeastBlockExtent)) continue;
        if (!stages.density(page.rows.data(), page.width, page.height, box)) continue;
        accepted.push_back(Block{std::vector<PixelPoint>(points.begin(), points.begin() + recorded), box});
        if (invert)
            stages.invert(page.rows.data(), page.width, page.height, points.data(), recorded, box);
        if (static_cast<int32_t>(accepted.size()) >= kMaxRegions) break;
    }
    return accepted;
}

std::unique_ptr<Prepared> Prepare(PageKind kind, int32_t dpi) {
    auto prepared = std::make_unique<Prepared>(MakePage(kind, dpi));
    Prepared &p = *prepared;
    const int32_t w = p.page.width;
    const int32_t h = p.page.height;
    ref::ComplementCopyRows(p.complemented.rows.data(), p.page.rows.data(), w, h);
    p.closed.CopyFrom(p.complemented);
    ref::CloseShortRuns(p.closed.rows.data(), w, h);
    p.outlines.CopyFrom(p.closed);
    ref::ExtractEdges(p.outlines.rows.data(), w, h);
    p.seeds.resize(static_cast<size_t>(ref::SeedCapacity(w, h, kMaxRegions)));
    p.seeds.resize(static_cast<size_t>(ref::FindSeeds(p.outlines.rows.data(), w, h, p.seeds.data(),
                                                      static_cast<int32_t>(p.seeds.size()))));
    p.pointCapacity = 4 * (w + h);

    MaskBitmap mask(p.outlines);
    BenchPage page = CopyPage(p.page);
    std::vector<PixelPoint> points(static_cast<size_t>(p.pointCapacity));
    p.blocks = RegionLoop(kPerPixel, mask.rows.data(), page, p.seeds, points, true, &p.traces);
    for (const auto &trace : p.traces) p.pointsTraced += static_cast<int64_t>(trace.size());

    // The whole call must find exactly the blocks drawn.
    BenchPage check = CopyPage(p.page);
    std::vector<RegionRect> regions(kMaxRegions);
    ReverseVideoPage record{};
    record.width = w;
    record.height = h;
    record.rows = check.rows.data();
    record.maxRegions = kMaxRegions;
    record.regions = regions.data();
    if (ReverseVideo(&record) == 0) p.blocksFound = record.regionCount;
    return prepared;
}

// The prepared pages, made on first use so that a filtered run draws only
// the pages it needs.
Prepared &PageFor(PageKind kind, int32_t dpi) {
    static std::map<std::pair<int, int32_t>, std::unique_ptr<Prepared>> pages;
    auto &slot = pages[{static_cast<int>(kind), dpi}];
    if (!slot) slot = Prepare(kind, dpi);
    return *slot;
}

bool CheckBlocks(benchmark::State &state, const Prepared &p) {
    if (p.blocksFound == p.page.blocksDrawn &&
        static_cast<int32_t>(p.blocks.size()) == p.page.blocksDrawn)
        return true;
    const std::string message = p.page.name + ": " + std::to_string(p.page.blocksDrawn) +
                                " blocks drawn, " + std::to_string(p.blocksFound) + " found";
    state.SkipWithError(message.c_str());
    return false;
}

void CopyBytes(BenchPage &target, const BenchPage &source) {
    std::memcpy(target.bytes.data(), source.bytes.data(), source.bytes.size());
}

// ---------------------------------------------------------------------
// The benchmarks.

void Memcpy(benchmark::State &state, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    std::vector<uint8_t> target(p.page.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), p.page.bytes.data(), p.page.bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(p.page.bytes.size()));
}

// Other work on the heap between two calls: blocks of 16 bytes to 64
// kilobytes, about 8 MB in all, obtained and written, then released in a
// shuffled order but for one in sixteen, which is kept until the next
// round (the longer-lived data of the host).
class HeapChurn {
public:
    void Run() {
        for (void *block : kept_) std::free(block);
        kept_.clear();
        std::vector<void *> blocks;
        size_t total = 0;
        while (total < (size_t{8} << 20)) {
            const size_t bytes = size_t{16} << (Next() % 13);
            void *block = std::malloc(bytes);
            if (block == nullptr) break;
            std::memset(block, static_cast<int>(Next() & 0xFF), bytes);
            blocks.push_back(block);
            total += bytes;
        }
        for (size_t i = blocks.size(); i > 1; --i) std::swap(blocks[i - 1], blocks[Next() % i]);
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 16 == 0)
                kept_.push_back(blocks[i]);
            else
                std::free(blocks[i]);
        }
    }
    HeapChurn() = default;
    HeapChurn(const HeapChurn &) = delete;
    HeapChurn &operator=(const HeapChurn &) = delete;
    ~HeapChurn() {
        for (void *block : kept_) std::free(block);
    }

private:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    std::vector<void *> kept_;
    uint32_t state_ = 1;
};

// Times the whole call on a fresh copy of the page; with churn, other
// work uses the heap before every call.
void TimeWholeCall(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi,
                   HeapChurn *churn) {
    Prepared &p = PageFor(kind, dpi);
    if (!CheckBlocks(state, p)) return;
    BenchPage page = CopyPage(p.page);
    std::vector<RegionRect> regions(kMaxRegions);
    int32_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyBytes(page, p.page);
        if (churn != nullptr) churn->Run();
        ReverseVideoPage record{};
        record.width = page.width;
        record.height = page.height;
        record.rows = page.rows.data();
        record.maxRegions = kMaxRegions;
        record.regions = regions.data();
        state.ResumeTiming();
        const int result = stages->wholeCall(&record);
        benchmark::DoNotOptimize(result);
        found = record.regionCount;
    }
    state.counters["blocks"] = found;
}

void WholeCall(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    TimeWholeCall(state, stages, kind, dpi, nullptr);
}

void WholeCallUsedHeap(benchmark::State &state, const Stages *stages, PageKind kind,
                       int32_t dpi) {
    HeapChurn churn;
    TimeWholeCall(state, stages, kind, dpi, &churn);
}

void ComplementCopy(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    MaskBitmap mask(p.page.width, p.page.height);
    for (auto _ : state) {
        stages->complementCopy(mask.rows.data(), p.page.rows.data(), p.page.width, p.page.height);
        benchmark::ClobberMemory();
    }
}

// Times a stage that rewrites the mask, on a fresh copy of its input.
template <typename Stage>
void TimeOnFreshMask(benchmark::State &state, const MaskBitmap &input, Stage &&stage) {
    MaskBitmap mask(input);
    for (auto _ : state) {
        state.PauseTiming();
        mask.CopyFrom(input);
        state.ResumeTiming();
        stage(mask.rows.data());
        benchmark::ClobberMemory();
    }
}

void Closing(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    TimeOnFreshMask(state, p.complemented, [&](uint8_t *const *mask) {
        stages->close(mask, p.page.width, p.page.height);
    });
}

void EdgeExtraction(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    TimeOnFreshMask(state, p.closed, [&](uint8_t *const *mask) {
        benchmark::DoNotOptimize(stages->extractEdges(mask, p.page.width, p.page.height));
    });
}

void SeedSearch(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    MaskBitmap mask(p.outlines);
    std::vector<PixelPoint> seeds(
        static_cast<size_t>(ref::SeedCapacity(p.page.width, p.page.height, kMaxRegions)));
    int32_t found = 0;
    for (auto _ : state) {
        found = stages->findSeeds(mask.rows.data(), p.page.width, p.page.height, seeds.data(),
                                  static_cast<int32_t>(seeds.size()));
        benchmark::DoNotOptimize(found);
    }
    state.counters["seeds"] = found;
}

// The region loop without the inversion: trace, frame test, box, size
// test and density test for every seed.
void TraceAndTest(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    if (!CheckBlocks(state, p)) return;
    MaskBitmap mask(p.outlines);
    std::vector<PixelPoint> points(static_cast<size_t>(p.pointCapacity));
    size_t accepted = 0;
    for (auto _ : state) {
        // Without seeds nothing is traced and the mask stays as it is.
        if (!p.seeds.empty()) {
            state.PauseTiming();
            mask.CopyFrom(p.outlines);
            state.ResumeTiming();
        }
        accepted = RegionLoop(*stages, mask.rows.data(), p.page, p.seeds, points, false).size();
    }
    state.counters["seeds"] = static_cast<double>(p.seeds.size());
    state.counters["blocks"] = static_cast<double>(accepted);
}

// The traces alone, seed after seed on a fresh copy of the outline mask:
// the points that the region loop records, and the time per point.
void Trace(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    MaskBitmap mask(p.outlines);
    std::vector<PixelPoint> points(static_cast<size_t>(p.pointCapacity));
    int64_t traced = 0;
    for (auto _ : state) {
        if (!p.seeds.empty()) {
            state.PauseTiming();
            mask.CopyFrom(p.outlines);
            state.ResumeTiming();
        }
        traced = 0;
        for (const PixelPoint seed : p.seeds) {
            int32_t count = 0;
            stages->trace(mask.rows.data(), p.page.width, p.page.height, seed, points.data(),
                          p.pointCapacity, &count);
            traced += count > 0 ? count - 1 : 0;
        }
        benchmark::DoNotOptimize(traced);
    }
    state.counters["points"] = static_cast<double>(traced);
    state.counters["traces"] = static_cast<double>(p.traces.size());
}

// The frame test on every trace's list, with the count the driver gives.
void FrameTest(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    int32_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        for (const auto &trace : p.traces) {
            int32_t isFrame = 0;
            stages->isFrame(trace.data(), static_cast<int32_t>(trace.size()) - 1, p.page.width,
                            p.page.height, &isFrame);
            frames += isFrame;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
}

// The density test on the box of every block the page holds.
void DensityTest(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    if (!CheckBlocks(state, p)) return;
    int32_t dense = 0;
    for (auto _ : state) {
        dense = 0;
        for (const Block &block : p.blocks)
            dense += stages->density(p.page.rows.data(), p.page.width, p.page.height, block.box)
                         ? 1
                         : 0;
        benchmark::DoNotOptimize(dense);
    }
    state.counters["blocks"] = dense;
}

void Inversion(benchmark::State &state, const Stages *stages, PageKind kind, int32_t dpi) {
    Prepared &p = PageFor(kind, dpi);
    if (!CheckBlocks(state, p)) return;
    BenchPage page = CopyPage(p.page);
    for (auto _ : state) {
        state.PauseTiming();
        CopyBytes(page, p.page);
        state.ResumeTiming();
        for (const Block &block : p.blocks) {
            const int32_t result =
                stages->invert(page.rows.data(), page.width, page.height, block.points.data(),
                               static_cast<int32_t>(block.points.size()), block.box);
            benchmark::DoNotOptimize(result);
        }
    }
}

using StageBenchmark = void (*)(benchmark::State &, const Stages *, PageKind, int32_t);

struct StageEntry {
    const char *name;
    StageBenchmark run;
    bool needsBlocks;   // only timed on pages with blocks
    bool libraryOnly;   // no per-pixel counterpart
};

const StageEntry kStageEntries[] = {
    {"whole_call", WholeCall, false, false},
    {"whole_call_used_heap", WholeCallUsedHeap, false, true},
    {"complement_copy", ComplementCopy, false, false},
    {"closing", Closing, false, false},
    {"edge_extraction", EdgeExtraction, false, false},
    {"seed_search", SeedSearch, false, false},
    {"trace", Trace, false, false},
    {"frame_test", FrameTest, false, false},
    {"trace_and_test", TraceAndTest, false, false},
    {"density_test", DensityTest, true, false},
    {"inversion", Inversion, true, false},
};

const int32_t kResolutions[] = {300, 600};

std::string PageName(PageKind kind, int32_t dpi) {
    return std::to_string(dpi) + "dpi/" + KindName(kind);
}

void RegisterAll() {
    for (const int32_t dpi : kResolutions) {
        for (const PageKind kind : kPageKinds) {
            const std::string page = PageName(kind, dpi);
            const bool hasBlocks = kind == PageKind::kBlocks || kind == PageKind::kSpeckled ||
                                   kind == PageKind::kHalftone;
            benchmark::RegisterBenchmark(("memcpy/" + page).c_str(), Memcpy, kind, dpi)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
            for (const StageEntry &entry : kStageEntries) {
                if (entry.needsBlocks && !hasBlocks) continue;
                for (const Stages *stages : {&kLibrary, &kPerPixel}) {
                    if (entry.libraryOnly && stages != &kLibrary) continue;
                    const std::string name =
                        std::string(entry.name) + "/" + stages->name + "/" + page;
                    benchmark::RegisterBenchmark(name.c_str(), entry.run, stages, kind, dpi)
                        ->Unit(benchmark::kMicrosecond)
                        ->UseRealTime();
                }
            }
        }
    }
}

// ---------------------------------------------------------------------
// The summary table.

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that logs stay plain text.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred) continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = Microseconds(run);
            } else {
                singles_[name] = Microseconds(run);
                const auto points = run.counters.find("points");
                if (points != run.counters.end()) points_[name] = points->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (real time, %s; x memcpy = library time / memcpy time)\n",
                    medians_.empty() ? "single runs" : "medians");
        std::printf("%-16s %-20s %12s %12s %10s %10s\n", "page", "stage", "library us",
                    "per-pixel us", "speed-up", "x memcpy");
        for (const int32_t dpi : kResolutions) {
            for (const PageKind kind : kPageKinds) {
                const std::string page = PageName(kind, dpi);
                const double copy = Time("memcpy/" + page);
                if (copy > 0) std::printf("%-16s %-20s %12.2f\n", page.c_str(), "memcpy", copy);
                for (const StageEntry &entry : kStageEntries) {
                    const std::string fastName = std::string(entry.name) + "/library/" + page;
                    const double fast = Time(fastName);
                    const double slow = Time(std::string(entry.name) + "/per_pixel/" + page);
                    if (fast <= 0 && slow <= 0) continue;
                    std::printf("%-16s %-20s %12.2f %12.2f", page.c_str(), entry.name, fast, slow);
                    if (fast > 0 && slow > 0)
                        std::printf(" %9.1fx", slow / fast);
                    else
                        std::printf(" %10s", "");
                    if (fast > 0 && copy > 0) std::printf(" %9.1fx", fast / copy);
                    const auto points = points_.find(fastName);
                    if (points != points_.end() && points->second > 0)
                        std::printf("   %.0f points, %.2f ns/point", points->second,
                                    fast * 1000 / points->second);
                    std::printf("\n");
                }
            }
        }
        for (const PageKind kind : kPageKinds) {
            const double at300 = Time(std::string("whole_call/library/") + PageName(kind, 300));
            const double at600 = Time(std::string("whole_call/library/") + PageName(kind, 600));
            if (at300 > 0 && at600 > 0)
                std::printf("whole call, %s: 600 dpi / (4 x 300 dpi) = %.2f\n", KindName(kind),
                            at600 / (4 * at300));
        }
    }

private:
    static double Microseconds(const Run &run) {
        return run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    double Time(const std::string &name) const {
        const auto median = medians_.find(name);
        if (median != medians_.end()) return median->second;
        const auto single = singles_.find(name);
        return single != singles_.end() ? single->second : 0.0;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
    std::map<std::string, double> points_;  // the trace's points, from any single run
};

}  // namespace

}  // namespace reverse_bench

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    reverse_bench::RegisterAll();
    reverse_bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
