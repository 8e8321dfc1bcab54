// SPDX-License-Identifier: BSD-2-Clause
// reverse_video.cpp - the exported entry and the region loop.
//
// The page is never searched directly. The driver makes a working mask,
// the complement of the page (set bit = paper), reduces it to the
// outlines of thick ink areas, lists seeds on long straight outline
// pieces, and traces and tests one outline per seed. Only a block that
// passes every test, and whose scratch memory is in hand, is rewritten in
// the page and reported; so a failure part way leaves every reported
// block fully rewritten and no other pixel changed.
#include <cstdint>

#include "bitmap/heap.h"
#include "bitmap/row_bitmap.h"
#include "correct/correct.h"
#include "detect/detect.h"
#include "detect/point_extent.h"
#include "mask/mask.h"
#include "reverse.h"

namespace reverse {

namespace {

constexpr int32_t kSeedsPerRegion = 16;
// A box must be more than this many pixels across in x or in y, that is
// at least 122 columns or rows.
constexpr int32_t kLeastBlockExtent = 120;
// A run needs 51 clear pixels to give a seed and one set pixel to end it
// before the next can start.
constexpr int64_t kPixelsPerSeedRun = 52;

// The working storage of one call; every pointer is null until obtained.
struct Working {
    uint8_t **mask = nullptr;
    int32_t maskRows = 0;          // rows of the mask obtained so far
    PixelPoint *seeds = nullptr;
    PixelPoint *points = nullptr;
};

// The mask's rows are released from the last to the first. The first
// few released are kept aside by glibc's allocator for reuse, and those
// from the end of the mask then stand between the other rows and the
// blocks obtained after them; so the freed memory is not merged into one
// stretch at the heap's end and handed back to the system on every
// call, which would make the next call fault every row in again.
void ReleaseWorking(Working *work) {
    ReleaseBlock(work->points);
    if (work->mask != nullptr) {
        for (int32_t y = work->maskRows - 1; y >= 0; --y) ReleaseBlock(work->mask[y]);
        ReleaseBlock(work->mask);
    }
    ReleaseBlock(work->seeds);
    *work = Working{};
}

// Rows of the mask obtained and filled together: the allocator writes
// next to every row it hands out, and filling a band of rows at once,
// while those lines are still in the first-level cache, made the whole
// call about 1 % faster than obtaining every row first.
constexpr int32_t kMaskBand = 32;

// Builds the mask: a row table, then one row of width / 8 + 1 bytes per
// page row holding the complement of the page's pixel bytes, obtained in
// order from the first row to the last. Returns false when memory runs
// out; what was obtained stays recorded in *work.
bool BuildMask(Working *work, uint8_t *const *page, int32_t width, int32_t height) {
    work->mask = static_cast<uint8_t **>(ObtainBlock(height, sizeof(uint8_t *)));
    if (work->mask == nullptr) return false;
    for (int32_t y = 0; y < height; ++y) work->mask[y] = nullptr;
    for (int32_t top = 0; top < height; top += kMaskBand) {
        const int32_t bottom = height - top > kMaskBand ? top + kMaskBand : height;
        for (int32_t y = top; y < bottom; ++y) {
            work->mask[y] = static_cast<uint8_t *>(ObtainBlock(AllocatedRowBytes(width), 1));
            if (work->mask[y] == nullptr) return false;
            work->maskRows = y + 1;
        }
        ComplementCopyRows(work->mask + top, page + top, width, bottom - top);
    }
    return true;
}

// The seed list's capacity: 16 seeds per block the caller allows, but no
// more than the page can ever yield (a row or column of w pixels holds at
// most (w + 1) / 52 runs longer than 50). The cap changes no result: the
// search cannot find more seeds than that. Returns -1 when maxRegions is
// negative or the capacity does not fit in 32 bits.
int64_t SeedCapacity(int32_t width, int32_t height, int32_t maxRegions) {
    if (maxRegions < 0) return -1;
    const int64_t wanted = static_cast<int64_t>(kSeedsPerRegion) * maxRegions;
    const int64_t possible = height * ((static_cast<int64_t>(width) + 1) / kPixelsPerSeedRun) +
                             width * ((static_cast<int64_t>(height) + 1) / kPixelsPerSeedRun);
    const int64_t capacity = wanted < possible ? wanted : possible;
    return capacity > INT32_MAX ? -1 : capacity;
}

// Runs the region loop. Returns 0, or 4 when a stage runs out of memory.
int32_t ProcessSeeds(ReverseVideoPage *record, Working *work, int32_t seedCount,
                     int32_t pointCapacity) {
    const int32_t width = record->width;
    const int32_t height = record->height;
    uint8_t *const *page = record->rows;

    for (int32_t i = 0; i < seedCount; ++i) {
        int32_t traced = 0;
        if (TraceRegion(work->mask, width, height, work->seeds[i], work->points,
                        pointCapacity, &traced) != 0)
            return 4;
        if (traced == 0) continue;  // the seed lies on an outline already traced

        // The frame test and the box see every recorded point but the
        // last; the inversion sees them all, so that the line holding the
        // last point is rewritten whole.
        // The trace records each pixel once, so the first entry after
        // entry 0 that holds the same point is its closing copy, entry
        // traced - 1; that is the number of recorded points.
        const int32_t recorded = traced - 1;
        const int32_t tested = recorded - 1;

        // The frame test gives the extent of the points it counts, 1 to
        // tested - 1, so that the list is read once for the box (which
        // takes in point 0 too) and the inversion (the last point too).
        int32_t isFrame = 0;
        PointBounds extent{};
        if (IsFrameShapeWithExtent(work->points, tested, width, height, &isFrame, &extent) != 0)
            return 4;
        if (isFrame != 1) continue;

        WidenBounds(work->points, 0, 1, &extent);
        const RegionBox box = RegionBoxOfExtent(extent, width, height);
        if (!(box.x1 - box.x0 > kLeastBlockExtent || box.y1 - box.y0 > kLeastBlockExtent))
            continue;
        if (!HasReverseDensity(page, width, height, box)) continue;
        WidenBounds(work->points, tested, recorded, &extent);
        if (InvertRegionWithExtent(page, width, height, work->points, recorded, box, extent) != 0)
            return 4;

        record->regions[record->regionCount] =
            RegionRect{box.x0, box.y0, box.x1 + 1, box.y1 + 1};
        ++record->regionCount;
        if (record->regionCount >= record->maxRegions) break;
    }
    return 0;
}

int32_t RunReverseVideo(ReverseVideoPage *record) {
    const int32_t width = record->width;
    const int32_t height = record->height;
    if (width < 0 || height < 0) return 4;
    if (height > 0 && record->rows == nullptr) return 4;
    if (record->maxRegions > 0 && record->regions == nullptr) return 4;

    Working work;
    if (!BuildMask(&work, record->rows, width, height)) {
        ReleaseWorking(&work);
        return 4;
    }
    CloseShortRuns(work.mask, width, height);
    if (ExtractEdges(work.mask, width, height) != 0) {
        ReleaseWorking(&work);
        return 4;
    }

    const int64_t seedCapacity = SeedCapacity(width, height, record->maxRegions);
    work.seeds = static_cast<PixelPoint *>(ObtainBlock(seedCapacity, sizeof(PixelPoint)));
    if (work.seeds == nullptr) {
        ReleaseWorking(&work);
        return 4;
    }
    const int32_t seedCount = FindSeeds(work.mask, width, height, work.seeds,
                                        static_cast<int32_t>(seedCapacity));
    record->regionCount = 0;

    const int64_t pointCapacity = 4 * (static_cast<int64_t>(width) + height);
    work.points = static_cast<PixelPoint *>(ObtainBlock(
        pointCapacity > INT32_MAX ? -1 : pointCapacity, sizeof(PixelPoint)));
    if (work.points == nullptr) {
        ReleaseWorking(&work);
        return 4;
    }

    const int32_t result =
        ProcessSeeds(record, &work, seedCount, static_cast<int32_t>(pointCapacity));
    ReleaseWorking(&work);
    return result;
}

}  // namespace

}  // namespace reverse

/*
 * ReverseVideo
 *
 *   Input:  page: the caller's record
 *   Result: 0, or 4 when working memory cannot be obtained or the record
 *           cannot be worked on (see reverse.h)
 *   Notes:  writes only regionCount, the first regionCount entries of
 *           regions and pixels of the page.
 */
extern "C" REVERSE_API int ReverseVideo(ReverseVideoPage *page) {
    if (page == nullptr) return 4;
    return reverse::RunReverseVideo(page);
}
