/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * page_set.c - the pages two builds must agree on, how each is run, and
 * the file of expected results (see page_set.h).
 *
 * Pages are document-like scenes (reverse-video blocks with light
 * lettering, solid and framed decoys, thin text, specks), piles of
 * overlapping ink and paper rectangles, uniform noise and empty pages,
 * with odd widths so that rows end in spare bits, which are random. Each
 * page is run once with its rows in reverse memory order, guard bytes
 * after every row and a guarded output array; the record's fields that
 * the library must not write are checked as well. Some cases pass a null
 * record, null rows or null regions, or sizes the library refuses.
 */
#include "page_set.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxRects = 64, kGuardBytes = 4 };
static const unsigned char kGuardByte = 0xA5;
static const unsigned char kReservedByte = 0x3C;
static const int32_t kSentinel = 0x5A5A5A5A;
static const int32_t kCountBefore = -7;

/* ------------------------------------------------------------------ */
/* Deterministic drawing */

typedef struct Rng {
    uint32_t state;
} Rng;

static uint32_t NextRandom(Rng *rng) {
    uint32_t x = rng->state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng->state = x;
    return x;
}

/* A value from lo to hi inclusive (hi >= lo). */
static int32_t RandomIn(Rng *rng, int32_t lo, int32_t hi) {
    const uint32_t span = (uint32_t)(hi - lo) + 1u;
    return lo + (int32_t)(NextRandom(rng) % span);
}

/* A page in row order: height rows of rowBytes bytes, one bit per pixel,
 * most significant bit first, a set bit is ink. */
typedef struct Page {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    unsigned char *bytes;
} Page;

static int32_t RowBytesOf(int32_t width) { return width > 0 ? (width + 7) / 8 : 0; }

static size_t PageSize(const Page *page) {
    return page->height > 0 ? (size_t)page->height * (size_t)page->rowBytes : 0u;
}

/* Fills columns x0..x1 and rows y0..y1 (inclusive, clipped to the page). */
static void Fill(Page *page, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int ink) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > page->width - 1) x1 = page->width - 1;
    if (y1 > page->height - 1) y1 = page->height - 1;
    for (int32_t y = y0; y <= y1; ++y) {
        unsigned char *row = page->bytes + (size_t)y * (size_t)page->rowBytes;
        for (int32_t x = x0; x <= x1; ++x) {
            const unsigned char bit = (unsigned char)(0x80u >> (unsigned)(x % 8));
            if (ink)
                row[x / 8] = (unsigned char)(row[x / 8] | bit);
            else
                row[x / 8] = (unsigned char)(row[x / 8] & ~bit);
        }
    }
}

typedef struct Box {
    int32_t x0, y0, x1, y1;
} Box;

static int Overlaps(const Box *a, const Box *b, int32_t gap) {
    return a->x0 <= b->x1 + gap && b->x0 <= a->x1 + gap && a->y0 <= b->y1 + gap &&
           b->y0 <= a->y1 + gap;
}

/* A 7 x 9 letter of one to three 2-pixel strokes, in ink or paper. */
static void DrawLetter(Page *page, Rng *rng, int32_t x, int32_t y, int ink) {
    const int32_t strokes = RandomIn(rng, 1, 3);
    for (int32_t s = 0; s < strokes; ++s) {
        if (NextRandom(rng) % 2u == 0u) {
            const int32_t cx = RandomIn(rng, 0, 5);
            Fill(page, x + cx, y, x + cx + 1, y + 8, ink);
        } else {
            const int32_t cy = RandomIn(rng, 0, 7);
            Fill(page, x, y + cy, x + 6, y + cy + 1, ink);
        }
    }
}

/* Solid ink with light letters kept margin pixels from its edges and 10
 * ink pixels from each other. */
static void DrawReverseBlock(Page *page, Rng *rng, const Box *b, int32_t margin) {
    Fill(page, b->x0, b->y0, b->x1, b->y1, 1);
    for (int32_t y = b->y0 + margin; y + 8 <= b->y1 - margin; y += 19)
        for (int32_t x = b->x0 + margin; x + 6 <= b->x1 - margin; x += 17)
            DrawLetter(page, rng, x, y, 0);
}

/* One item of a scene: mostly blocks that should be found, some decoys. */
static void DrawItem(Page *page, Rng *rng, const Box *b) {
    const int32_t kind = RandomIn(rng, 0, 10);
    if (kind <= 6) {
        DrawReverseBlock(page, rng, b, 12);
    } else if (kind == 7) {
        DrawReverseBlock(page, rng, b, RandomIn(rng, 2, 9)); /* letters near the rim */
    } else if (kind == 8) {
        Fill(page, b->x0, b->y0, b->x1, b->y1, 1); /* solid: too little paper */
    } else {
        const int32_t t = kind == 9 ? RandomIn(rng, 12, 24) : RandomIn(rng, 2, 6);
        Fill(page, b->x0, b->y0, b->x1, b->y1, 1); /* a frame: too much paper */
        Fill(page, b->x0 + t, b->y0 + t, b->x1 - t, b->y1 - t, 0);
    }
}

static void DrawScene(Page *page, Rng *rng) {
    Box placed[8]; /* at most 7 items */
    int32_t count = 0;
    const int32_t items = RandomIn(rng, 2, 7);
    for (int32_t attempt = 0; attempt < 400 && count < items; ++attempt) {
        int32_t w, h;
        const int32_t shape = RandomIn(rng, 0, 4);
        if (shape <= 1) { /* wide */
            w = RandomIn(rng, 122, 420);
            h = RandomIn(rng, 51, 120);
        } else if (shape == 2) { /* tall */
            w = RandomIn(rng, 51, 120);
            h = RandomIn(rng, 122, 420);
        } else if (shape == 3) { /* about the size limits */
            w = RandomIn(rng, 115, 128);
            h = RandomIn(rng, 48, 56);
        } else { /* large */
            w = RandomIn(rng, 150, 600);
            h = RandomIn(rng, 150, 300);
        }
        if (w > page->width || h > page->height) continue;
        Box b;
        b.x0 = RandomIn(rng, 0, page->width - w);
        b.y0 = RandomIn(rng, 0, page->height - h);
        b.x1 = b.x0 + w - 1;
        b.y1 = b.y0 + h - 1;
        int clear = 1;
        for (int32_t i = 0; i < count; ++i) clear = clear && !Overlaps(&b, &placed[i], 14);
        if (!clear) continue;
        placed[count++] = b;
        DrawItem(page, rng, &b);
    }
    /* Text lines and specks in the space left. */
    const int32_t lines = RandomIn(rng, 0, 12);
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t letters = RandomIn(rng, 3, 30);
        Box line;
        line.x0 = RandomIn(rng, 0, page->width - 1);
        line.y0 = RandomIn(rng, 0, page->height - 1);
        line.x1 = line.x0 + letters * 10;
        line.y1 = line.y0 + 8;
        int clear = 1;
        for (int32_t k = 0; k < count; ++k) clear = clear && !Overlaps(&line, &placed[k], 12);
        if (!clear) continue;
        for (int32_t k = 0; k < letters; ++k) DrawLetter(page, rng, line.x0 + 10 * k, line.y0, 1);
    }
    const int32_t specks = RandomIn(rng, 0, 40);
    for (int32_t i = 0; i < specks; ++i) {
        const int32_t x = RandomIn(rng, 0, page->width - 1);
        const int32_t y = RandomIn(rng, 0, page->height - 1);
        /* One draw per statement: the order of evaluation of a call's
         * arguments differs between compilers. */
        const int32_t w = RandomIn(rng, 0, 2);
        const int32_t h = RandomIn(rng, 0, 2);
        const int ink = (int)(NextRandom(rng) % 2u);
        Fill(page, x, y, x + w, y + h, ink);
    }
}

/* Overlapping ink and paper rectangles of every size: many outlines,
 * frames of odd shapes, holes. */
static void DrawBlobs(Page *page, Rng *rng, int32_t pieces) {
    for (int32_t i = 0; i < pieces; ++i) {
        const int32_t w = RandomIn(rng, 4, page->width < 260 ? page->width : 260);
        const int32_t h = RandomIn(rng, 4, page->height < 260 ? page->height : 260);
        const int32_t x = RandomIn(rng, -20, page->width - w + 20);
        const int32_t y = RandomIn(rng, -20, page->height - h + 20);
        const Box b = {x, y, x + w - 1, y + h - 1};
        if (NextRandom(rng) % 3u == 0u)
            DrawReverseBlock(page, rng, &b, RandomIn(rng, 2, 14));
        else
            Fill(page, b.x0, b.y0, b.x1, b.y1, (int)(NextRandom(rng) % 2u));
    }
}

/* Every pixel ink with the given chance in percent. */
static void DrawNoise(Page *page, Rng *rng, int32_t percent) {
    for (int32_t y = 0; y < page->height; ++y)
        for (int32_t x = 0; x < page->width; ++x)
            if (RandomIn(rng, 0, 99) < percent) Fill(page, x, y, x, y, 1);
}

/* Random values in the bits after the last pixel of every row. */
static void RandomizeSpareBits(Page *page, Rng *rng) {
    const int32_t used = page->width % 8;
    if (page->width <= 0 || used == 0) return;
    const unsigned char spare = (unsigned char)((1u << (unsigned)(8 - used)) - 1u);
    for (int32_t y = 0; y < page->height; ++y) {
        unsigned char *last = page->bytes + (size_t)y * (size_t)page->rowBytes + page->rowBytes - 1;
        *last = (unsigned char)((*last & ~spare) | (NextRandom(rng) & spare));
    }
}

/* ------------------------------------------------------------------ */
/* The cases */

typedef enum Drawing { kBlank, kScene, kBlobs, kNoise } Drawing;
typedef enum Call { kPlain, kNullRecord, kNullRows, kNullRegions } Call;

typedef struct Case {
    int32_t width;
    int32_t height;
    int32_t maxRegions;
    Drawing drawing;
    int32_t parameter; /* blob count or ink percent */
    uint32_t seed;
    Call call;
} Case;

static const Case kCases[] = {
    /* sizes and records the library refuses or has nothing to do with */
    {0, 0, 4, kBlank, 0, 1u, kPlain},
    {0, 37, 4, kBlank, 0, 2u, kPlain},
    {301, 0, 4, kBlank, 0, 3u, kPlain},
    {-3, 20, 4, kBlank, 0, 4u, kPlain},
    {40, -1, 4, kBlank, 0, 5u, kPlain},
    {320, 200, 4, kScene, 0, 6u, kNullRecord},
    {320, 200, 4, kScene, 0, 7u, kNullRows},
    {320, 200, 4, kScene, 0, 8u, kNullRegions},
    {320, 200, 0, kScene, 0, 8u, kNullRegions},
    {413, 260, -1, kScene, 0, 9u, kPlain},
    {413, 260, 0, kScene, 0, 9u, kPlain},
    /* the number of blocks the caller allows; the pages hold far fewer
     * blocks than the output array's kMaxRects entries, so a large
     * maxRegions never lets the library write beyond them */
    {640, 480, 1, kScene, 0, 10u, kPlain},
    {640, 480, 2, kScene, 0, 10u, kPlain},
    {640, 480, 0x7FFFFFFF, kScene, 0, 10u, kPlain},
    {640, 480, 0x10000000, kScene, 0, 10u, kPlain},
    /* scenes of many sizes, most widths not a multiple of 8 */
    {123, 900, 8, kScene, 0, 11u, kPlain},
    {1001, 133, 8, kScene, 0, 12u, kPlain},
    {517, 389, 8, kScene, 0, 13u, kPlain},
    {517, 389, 8, kScene, 0, 14u, kPlain},
    {777, 555, 8, kScene, 0, 15u, kPlain},
    {777, 555, 8, kScene, 0, 16u, kPlain},
    {256, 256, 8, kScene, 0, 17u, kPlain},
    {1275, 1650, 16, kScene, 0, 18u, kPlain},
    {333, 444, 3, kScene, 0, 19u, kPlain},
    {600, 300, 8, kScene, 0, 20u, kPlain},
    {600, 300, 8, kScene, 0, 21u, kPlain},
    /* piles of rectangles, noise and empty pages */
    {450, 350, 8, kBlobs, 25, 30u, kPlain},
    {450, 350, 8, kBlobs, 60, 31u, kPlain},
    {701, 509, 12, kBlobs, 40, 32u, kPlain},
    {300, 300, 8, kBlobs, 120, 33u, kPlain},
    {251, 131, 8, kNoise, 50, 40u, kPlain},
    {197, 203, 8, kNoise, 93, 41u, kPlain},
    {211, 180, 8, kNoise, 99, 42u, kPlain},
    {403, 97, 8, kBlank, 0, 43u, kPlain},
};

enum { kCaseCount = (int)(sizeof kCases / sizeof kCases[0]) };

/* Draws the page of a case; bytes is null when the page holds none, and
 * after a failed allocation (result 1). */
static int DrawCase(const Case *c, Page *page) {
    page->width = c->width;
    page->height = c->height;
    page->rowBytes = RowBytesOf(c->width);
    page->bytes = NULL;
    const size_t size = PageSize(page);
    if (size == 0) return 0;
    page->bytes = calloc(size, 1);
    if (page->bytes == NULL) return 1;
    Rng rng = {c->seed * 2654435761u + 1u};
    switch (c->drawing) {
    case kBlank:
        break;
    case kScene:
        DrawScene(page, &rng);
        break;
    case kBlobs:
        DrawBlobs(page, &rng, c->parameter);
        break;
    case kNoise:
        DrawNoise(page, &rng, c->parameter);
        break;
    }
    RandomizeSpareBits(page, &rng);
    return 0;
}

static uint64_t Digest(const unsigned char *bytes, size_t size) {
    uint64_t hash = 1469598103934665603u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211u;
    }
    return hash;
}

/* What one run gives back. */
typedef struct Outcome {
    int result;
    int32_t count;
    RegionRect rects[kMaxRects];
    unsigned char *bytes; /* the page after the call, in row order */
    int intact;           /* guards, record fields and unused entries unchanged */
} Outcome;

/* Runs entry on a copy of the page whose rows lie in reverse order in one
 * block, each followed by guard bytes. Result 1 when memory for the run
 * cannot be had. */
static int RunCase(ReverseVideoEntry entry, const Case *c, const Page *page, Outcome *out) {
    const size_t size = PageSize(page);
    const int32_t rows = page->height > 0 ? page->height : 0;
    const size_t stride = (size_t)page->rowBytes + kGuardBytes;
    unsigned char *block = malloc(stride * (size_t)rows + 1u);
    unsigned char **table = malloc(sizeof(unsigned char *) * (size_t)rows + 1u);
    out->bytes = malloc(size + 1u);
    if (block == NULL || table == NULL || out->bytes == NULL) {
        free(block);
        free(table);
        free(out->bytes);
        out->bytes = NULL;
        return 1;
    }
    memset(block, kGuardByte, stride * (size_t)rows + 1u);
    for (int32_t y = 0; y < rows; ++y) {
        table[y] = block + stride * (size_t)(rows - 1 - y);
        if (page->rowBytes > 0) /* a page of width 0 or less has no bytes */
            memcpy(table[y], page->bytes + (size_t)y * (size_t)page->rowBytes,
                   (size_t)page->rowBytes);
    }

    RegionRect regions[kMaxRects + 1];
    for (int i = 0; i <= kMaxRects; ++i) {
        regions[i].left = regions[i].top = regions[i].right = regions[i].bottom = kSentinel;
    }
    ReverseVideoPage record;
    memset(&record, 0, sizeof record);
    record.width = c->width;
    record.height = c->height;
    memset(record.reserved1, kReservedByte, sizeof record.reserved1);
    memset(record.reserved2, kReservedByte, sizeof record.reserved2);
    record.rows = c->call == kNullRows ? NULL : table;
    record.maxRegions = c->maxRegions;
    record.regionCount = kCountBefore;
    record.regions = c->call == kNullRegions ? NULL : regions;
    const ReverseVideoPage before = record;

    out->result = entry(c->call == kNullRecord ? NULL : &record);
    out->count = record.regionCount;

    int intact = record.width == before.width && record.height == before.height &&
                 record.rows == before.rows && record.maxRegions == before.maxRegions &&
                 record.regions == before.regions &&
                 memcmp(record.reserved1, before.reserved1, sizeof record.reserved1) == 0 &&
                 memcmp(record.reserved2, before.reserved2, sizeof record.reserved2) == 0;
    const int32_t written = out->count >= 0 && out->count <= kMaxRects ? out->count : 0;
    if (out->count > kMaxRects) intact = 0;
    for (int32_t i = 0; i < written; ++i) out->rects[i] = regions[i];
    for (int32_t i = written; i <= kMaxRects; ++i)
        intact = intact && regions[i].left == kSentinel && regions[i].top == kSentinel &&
                 regions[i].right == kSentinel && regions[i].bottom == kSentinel;
    for (int32_t y = 0; y < rows; ++y) {
        if (page->rowBytes > 0)
            memcpy(out->bytes + (size_t)y * (size_t)page->rowBytes, table[y],
                   (size_t)page->rowBytes);
        for (size_t g = 0; g < kGuardBytes; ++g)
            intact = intact && table[y][(size_t)page->rowBytes + g] == kGuardByte;
    }
    out->intact = intact;
    free(block);
    free(table);
    return 0;
}

/* Draws and runs case index; result 1 (with a message) on any fault that
 * makes the outcome unusable. */
static int DrawAndRun(ReverseVideoEntry entry, int index, Page *page, Outcome *out) {
    const Case *c = &kCases[index];
    if (DrawCase(c, page) != 0 || RunCase(entry, c, page, out) != 0) {
        fprintf(stderr, "page %d: out of memory in the test program\n", index);
        free(page->bytes);
        return 1;
    }
    if (!out->intact) {
        fprintf(stderr,
                "page %d: the call wrote outside its output (row guards, record fields or "
                "unused regions entries changed)\n",
                index);
    }
    return 0;
}

static void Release(Page *page, Outcome *out) {
    free(page->bytes);
    free(out->bytes);
}

/* ------------------------------------------------------------------ */
/* The file */

static const char kFileHeader[] = "reverse page set 1";

static void WriteDigest(FILE *out, uint64_t digest) {
    fprintf(out, "%08x%08x", (unsigned)(digest >> 32), (unsigned)(digest & 0xFFFFFFFFu));
}

/* The end of the run of equal bytes of output XOR input that starts at
 * byte start of the page. */
static size_t DiffRunEnd(const Page *page, const unsigned char *output, size_t start) {
    const size_t size = PageSize(page);
    const unsigned char value = (unsigned char)(output[start] ^ page->bytes[start]);
    size_t end = start + 1;
    while (end < size && (unsigned char)(output[end] ^ page->bytes[end]) == value) ++end;
    return end;
}

int PageSetWrite(ReverseVideoEntry entry, FILE *out) {
    fprintf(out, "%s %d\n", kFileHeader, kCaseCount);
    for (int index = 0; index < kCaseCount; ++index) {
        const Case *c = &kCases[index];
        Page page;
        Outcome outcome;
        if (DrawAndRun(entry, index, &page, &outcome) != 0) return 1;
        if (!outcome.intact) {
            Release(&page, &outcome);
            return 1;
        }
        const size_t size = PageSize(&page);
        fprintf(out, "page %d %d %d %d ", index, (int)c->width, (int)c->height,
                (int)c->maxRegions);
        WriteDigest(out, Digest(page.bytes, size));
        fprintf(out, "\nresult %d count %d\n", outcome.result, (int)outcome.count);
        for (int32_t i = 0; i < outcome.count && i < kMaxRects; ++i)
            fprintf(out, "rect %d %d %d %d\n", (int)outcome.rects[i].left,
                    (int)outcome.rects[i].top, (int)outcome.rects[i].right,
                    (int)outcome.rects[i].bottom);
        /* Runs of equal bytes of output XOR input, counted, then listed. */
        size_t runs = 0;
        for (size_t i = 0; i < size; i = DiffRunEnd(&page, outcome.bytes, i)) ++runs;
        fprintf(out, "diff %lu", (unsigned long)runs);
        size_t listed = 0;
        for (size_t i = 0, end; i < size; i = end, ++listed) {
            end = DiffRunEnd(&page, outcome.bytes, i);
            fprintf(out, "%s%lu:%02x", listed % 12 == 0 ? "\n" : " ", (unsigned long)(end - i),
                    (unsigned)(outcome.bytes[i] ^ page.bytes[i]));
        }
        fprintf(out, "\nend\n");
        Release(&page, &outcome);
    }
    return ferror(out) ? 1 : 0;
}

/* Compares one page's outcome with its record in the file; result 0 when
 * equal, 1 when not, -1 when the record cannot be read. */
static int CheckPage(FILE *in, int index, const Page *page, const Outcome *outcome) {
    const Case *c = &kCases[index];
    int fileIndex, width, height, maxRegions, result, count;
    unsigned digestHigh, digestLow;
    if (fscanf(in, " page %d %d %d %d %8x%8x", &fileIndex, &width, &height, &maxRegions,
               &digestHigh, &digestLow) != 6 ||
        fileIndex != index || width != c->width || height != c->height ||
        maxRegions != c->maxRegions) {
        fprintf(stderr, "page %d: the file's record does not describe this page\n", index);
        return -1;
    }
    const size_t size = PageSize(page);
    const uint64_t digest = Digest(page->bytes, size);
    if ((unsigned)(digest >> 32) != digestHigh || (unsigned)(digest & 0xFFFFFFFFu) != digestLow) {
        fprintf(stderr, "page %d: drawn differently from the page the file was made from\n",
                index);
        return -1;
    }
    if (fscanf(in, " result %d count %d", &result, &count) != 2) return -1;
    int same = 1;
    if (result != outcome->result || count != outcome->count) {
        fprintf(stderr, "page %d: result %d count %d, expected result %d count %d\n", index,
                outcome->result, (int)outcome->count, result, count);
        same = 0;
    }
    for (int i = 0; i < count && i < kMaxRects; ++i) {
        int l, t, r, b;
        if (fscanf(in, " rect %d %d %d %d", &l, &t, &r, &b) != 4) return -1;
        if (i < outcome->count &&
            (outcome->rects[i].left != l || outcome->rects[i].top != t ||
             outcome->rects[i].right != r || outcome->rects[i].bottom != b)) {
            fprintf(stderr, "page %d: rect %d is %d %d %d %d, expected %d %d %d %d\n", index, i,
                    (int)outcome->rects[i].left, (int)outcome->rects[i].top,
                    (int)outcome->rects[i].right, (int)outcome->rects[i].bottom, l, t, r, b);
            same = 0;
        }
    }
    unsigned long runs;
    if (fscanf(in, " diff %lu", &runs) != 1) return -1;
    size_t position = 0, differing = 0, first = 0;
    for (unsigned long k = 0; k < runs; ++k) {
        unsigned long length;
        unsigned value;
        if (fscanf(in, " %lu:%2x", &length, &value) != 2 || length > size - position) return -1;
        for (unsigned long j = 0; j < length; ++j, ++position) {
            const unsigned char expected = (unsigned char)(page->bytes[position] ^ value);
            if (outcome->bytes[position] != expected && differing++ == 0) first = position;
        }
    }
    char word[8];
    if (position != size || fscanf(in, " %7s", word) != 1 || strcmp(word, "end") != 0) return -1;
    if (differing != 0) {
        const size_t rowBytes = (size_t)page->rowBytes;
        fprintf(stderr, "page %d: %lu output bytes differ, the first in row %lu, byte %lu\n",
                index, (unsigned long)differing, (unsigned long)(first / rowBytes),
                (unsigned long)(first % rowBytes));
        same = 0;
    }
    if (!outcome->intact) same = 0;
    return same ? 0 : 1;
}

int PageSetCheck(ReverseVideoEntry entry, FILE *expected) {
    char header[sizeof kFileHeader];
    int pages;
    if (fread(header, 1, sizeof kFileHeader - 1, expected) != sizeof kFileHeader - 1) return -1;
    header[sizeof kFileHeader - 1] = '\0';
    if (strcmp(header, kFileHeader) != 0 || fscanf(expected, " %d", &pages) != 1 ||
        pages != kCaseCount) {
        fprintf(stderr, "the expected results are not of this page set (%d pages)\n",
                kCaseCount);
        return -1;
    }
    int failures = 0;
    for (int index = 0; index < kCaseCount; ++index) {
        Page page;
        Outcome outcome;
        if (DrawAndRun(entry, index, &page, &outcome) != 0) return -1;
        const int verdict = CheckPage(expected, index, &page, &outcome);
        Release(&page, &outcome);
        if (verdict < 0) {
            fprintf(stderr, "page %d: the expected results cannot be read\n", index);
            return -1;
        }
        failures += verdict;
    }
    return failures;
}

int PageSetCheckFile(ReverseVideoEntry entry, const char *path) {
    FILE *expected = fopen(path, "r");
    if (expected == NULL) {
        perror(path);
        return 1;
    }
    const int failures = PageSetCheck(entry, expected);
    fclose(expected);
    if (failures != 0) {
        fprintf(stderr, failures < 0 ? "%s: cannot be compared\n" : "%s: pages differ\n", path);
        return 1;
    }
    printf("every page agrees with %s\n", path);
    return 0;
}
