/*
 * pbm_reverse - runs ReverseVideo on a binary PBM (P4) page.
 *
 *   pbm_reverse INPUT.pbm OUTPUT.pbm [MAX_REGIONS]
 *
 * Reads the page, rewrites its reverse-video blocks, writes the corrected
 * page and prints one line per block: left top right bottom (right and
 * bottom exclusive). PBM's packing (rows of (width + 7) / 8 bytes, most
 * significant bit first, 1 = black) is exactly the library's, so the rows
 * are handed over as they are read.
 *
 * Exit status: 0 success, 1 usage, 2 unreadable or malformed input,
 * 3 out of memory, 4 the output could not be written.
 */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "reverse.h"

/* Reads the next header number of a PBM file, skipping white space and
 * comments. Returns -1 on a malformed header. */
static long ReadHeaderNumber(FILE *file) {
    int c = fgetc(file);
    while (c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (c == '#') {
            while (c != '\n' && c != EOF) c = fgetc(file);
        }
        c = fgetc(file);
    }
    if (c < '0' || c > '9') return -1;
    long value = 0;
    while (c >= '0' && c <= '9') {
        if (value > (INT_MAX - (c - '0')) / 10) return -1;
        value = value * 10 + (c - '0');
        c = fgetc(file);
    }
    /* exactly one white-space character ends the header number */
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return -1;
    return value;
}

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s INPUT.pbm OUTPUT.pbm [MAX_REGIONS]\n", argv[0]);
        return 1;
    }
    long maxRegions = 64;
    if (argc == 4) {
        char *end = NULL;
        errno = 0;
        maxRegions = strtol(argv[3], &end, 10);
        if (errno != 0 || *end != '\0' || maxRegions < 0 || maxRegions > 1000000) {
            fprintf(stderr, "%s: MAX_REGIONS must be a number from 0 to 1000000\n", argv[0]);
            return 1;
        }
    }

    FILE *in = fopen(argv[1], "rb");
    if (in == NULL) {
        fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], argv[1], strerror(errno));
        return 2;
    }
    char magic[2];
    long width = -1, height = -1;
    if (fread(magic, 1, 2, in) == 2 && magic[0] == 'P' && magic[1] == '4') {
        width = ReadHeaderNumber(in);
        if (width >= 0) height = ReadHeaderNumber(in);
    }
    if (width < 0 || height < 0) {
        fprintf(stderr, "%s: %s is not a binary PBM (P4) file\n", argv[0], argv[1]);
        fclose(in);
        return 2;
    }

    const size_t rowBytes = ((size_t)width + 7) / 8;
    unsigned char *pixels = malloc(rowBytes * (size_t)height + 1);
    unsigned char **rows = malloc(sizeof(*rows) * ((size_t)height + 1));
    RegionRect *regions = malloc(sizeof(*regions) * ((size_t)maxRegions + 1));
    int status = 0;
    if (pixels == NULL || rows == NULL || regions == NULL) {
        fprintf(stderr, "%s: out of memory for a %ld x %ld page\n", argv[0], width, height);
        status = 3;
    } else if (fread(pixels, 1, rowBytes * (size_t)height, in) != rowBytes * (size_t)height) {
        fprintf(stderr, "%s: %s is truncated\n", argv[0], argv[1]);
        status = 2;
    }
    fclose(in);

    if (status == 0) {
        for (long y = 0; y < height; ++y) rows[y] = pixels + (size_t)y * rowBytes;
        ReverseVideoPage page;
        memset(&page, 0, sizeof page);
        page.width = (int32_t)width;
        page.height = (int32_t)height;
        page.rows = rows;
        page.maxRegions = (int32_t)maxRegions;
        page.regions = regions;
        if (ReverseVideo(&page) != REVERSE_OK) {
            fprintf(stderr, "%s: out of memory while correcting %s\n", argv[0], argv[1]);
            status = 3;
        } else {
            for (int32_t i = 0; i < page.regionCount; ++i)
                printf("%d %d %d %d\n", regions[i].left, regions[i].top,
                       regions[i].right, regions[i].bottom);
        }
    }

    if (status == 0) {
        /* Write through a temporary file and a rename, so that a failed
         * write never leaves a half-written output behind. */
        const size_t nameLength = strlen(argv[2]) + 5;
        char *temporary = malloc(nameLength);
        FILE *out = NULL;
        if (temporary != NULL) {
            snprintf(temporary, nameLength, "%s.tmp", argv[2]);
            out = fopen(temporary, "wb");
        }
        int written = out != NULL &&
                      fprintf(out, "P4\n%ld %ld\n", width, height) > 0 &&
                      fwrite(pixels, 1, rowBytes * (size_t)height, out) ==
                          rowBytes * (size_t)height;
        if (out != NULL && fclose(out) != 0) written = 0;
        if (written && rename(temporary, argv[2]) != 0) written = 0;
        if (!written) {
            if (out != NULL) remove(temporary);
            fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
            status = 4;
        }
        free(temporary);
    }
    free(regions);
    free(rows);
    free(pixels);
    return status;
}
