// SPDX-License-Identifier: BSD-2-Clause
/*
 * reverse.h - the public interface of the Reverse library.
 *
 * Reverse finds the reverse-video blocks of a bitonal page (dark banners,
 * table headers and sidebars with light lettering) and rewrites each of
 * them in place as ordinary dark-on-light content, so that an OCR engine
 * can read them like the rest of the page.
 *
 * The header is plain C (C99 or later, or any C++) and declares one
 * function, ReverseVideo, and the two records that cross the boundary.
 * Both records have a fixed layout because hosts fill and read them
 * directly; the layout is checked at compile time below. It is the one
 * layout of 64-bit platforms (8-byte pointers); on a 32-bit platform, such
 * as WebAssembly, each pointer takes 4 bytes and the fields after it move
 * up (see the checks at the end).
 */
#ifndef REVERSE_H
#define REVERSE_H

#include <stddef.h>
#include <stdint.h>

/*
 * REVERSE_API marks the one exported function.
 *  - Building the library: define REVERSE_BUILDING_LIBRARY (the build does
 *    this); the symbol is exported from the DLL or given default
 *    visibility in a shared object built with hidden visibility.
 *  - Linking the static library on Windows: define REVERSE_STATIC so the
 *    declaration carries no dllimport.
 */
#if defined(_WIN32)
#  if defined(REVERSE_BUILDING_LIBRARY)
#    define REVERSE_API __declspec(dllexport)
#  elif defined(REVERSE_STATIC)
#    define REVERSE_API
#  else
#    define REVERSE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(REVERSE_BUILDING_LIBRARY)
#  define REVERSE_API __attribute__((visibility("default")))
#else
#  define REVERSE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of ReverseVideo. */
#define REVERSE_OK 0            /* the call ran to its end */
#define REVERSE_NO_MEMORY 4     /* working memory could not be obtained */

/*
 * One reported block, in page pixel coordinates: columns left to right - 1
 * and rows top to bottom - 1 (right and bottom are exclusive).
 */
typedef struct RegionRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RegionRect;

/*
 * The caller's page and output array.
 *
 *  width, height  page size in pixels; 0 is allowed, negative is refused.
 *  reserved1/2    never read or written by the library.
 *  rows           height pointers, row 0 first; each row holds at least
 *                 (width + 7) / 8 bytes, one bit per pixel, most
 *                 significant bit first; a set bit is ink. Rows may lie
 *                 anywhere in memory and in any order.
 *  maxRegions     number of entries of regions.
 *  regionCount    output: number of blocks rewritten and reported.
 *  regions        receives one RegionRect per rewritten block.
 *
 * The library writes only regionCount, the first regionCount entries of
 * regions and the page's pixels (never the spare bits after the last
 * pixel of a row). The record must stay unchanged during the call.
 */
typedef struct ReverseVideoPage {
    int32_t width;
    int32_t height;
    unsigned char reserved1[8];
    unsigned char **rows;
    unsigned char reserved2[8];
    int32_t maxRegions;
    int32_t regionCount;
    RegionRect *regions;
} ReverseVideoPage;

/*
 * ReverseVideo
 *
 *   Input:  page, the caller's record (see above).
 *   Result: REVERSE_OK (0), or REVERSE_NO_MEMORY (4) when working memory
 *           cannot be obtained or the record cannot be worked on (a null
 *           record, null rows with height > 0, null regions with
 *           maxRegions > 0, a negative width, height or maxRegions, or a
 *           page too large for 32-bit sizes).
 *   Notes:
 *     - Every block reported has been inverted in the page and its edges
 *       cleaned; on result 4, the blocks reported so far stay rewritten and
 *       no other pixel has changed.
 *     - The call keeps no state, takes no locks and starts no threads:
 *       calls on different pages may run at the same time on different
 *       threads.
 */
REVERSE_API int ReverseVideo(ReverseVideoPage *page);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Compile-time checks of the fixed record layouts. */
#if defined(__cplusplus)
#  define REVERSE_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define REVERSE_LAYOUT_CHECK(cond, name) _Static_assert(cond, #name)
#else
#  define REVERSE_LAYOUT_CHECK(cond, name) \
      typedef char reverse_layout_check_##name[(cond) ? 1 : -1]
#endif

REVERSE_LAYOUT_CHECK(sizeof(RegionRect) == 16, rect_size);
REVERSE_LAYOUT_CHECK(offsetof(RegionRect, left) == 0, rect_left);
REVERSE_LAYOUT_CHECK(offsetof(RegionRect, top) == 4, rect_top);
REVERSE_LAYOUT_CHECK(offsetof(RegionRect, right) == 8, rect_right);
REVERSE_LAYOUT_CHECK(offsetof(RegionRect, bottom) == 12, rect_bottom);

REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, width) == 0, page_width);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, height) == 4, page_height);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, reserved1) == 8, page_reserved1);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, rows) == 16, page_rows);
#if UINTPTR_MAX > 0xFFFFFFFFu
REVERSE_LAYOUT_CHECK(sizeof(ReverseVideoPage) == 48, page_size);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, reserved2) == 24, page_reserved2);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, maxRegions) == 32, page_max_regions);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, regionCount) == 36, page_region_count);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, regions) == 40, page_regions);
#else
/* 32-bit pointers (WebAssembly's wasm32). */
REVERSE_LAYOUT_CHECK(sizeof(void *) == 4, pointer_size);
REVERSE_LAYOUT_CHECK(sizeof(ReverseVideoPage) == 40, page_size);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, reserved2) == 20, page_reserved2);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, maxRegions) == 28, page_max_regions);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, regionCount) == 32, page_region_count);
REVERSE_LAYOUT_CHECK(offsetof(ReverseVideoPage, regions) == 36, page_regions);
#endif

#undef REVERSE_LAYOUT_CHECK

#endif /* REVERSE_H */
