/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * consume.c - a C11 host of the installed library: draws a page with one
 * reverse-video block (solid ink with light ring letters), corrects it and
 * checks the reported block and a few pixels inside and around it.
 * Exit status 0 when all is as expected, 1 otherwise.
 */
#include <reverse.h>
#include <stdio.h>
#include <string.h>

enum { kWidth = 300, kHeight = 170, kRowBytes = (kWidth + 7) / 8 };

static unsigned char pixels[kHeight][kRowBytes];

static int Ink(int x, int y) { return (pixels[y][x / 8] >> (7 - x % 8)) & 1; }

static void Paint(int x0, int y0, int x1, int y1, int ink) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const unsigned char bit = (unsigned char)(0x80u >> (x % 8));
            pixels[y][x / 8] = (unsigned char)(ink ? pixels[y][x / 8] | bit
                                                   : pixels[y][x / 8] & ~bit);
        }
}

int main(void) {
    /* Block: columns 20..279, rows 40..129; letters are 7 x 9 rings of
     * 2-pixel paper strokes, 12 pixels from the rim, 10 apart. */
    Paint(20, 40, 279, 129, 1);
    for (int y = 52; y + 8 <= 117; y += 19)
        for (int x = 32; x + 6 <= 267; x += 17) {
            Paint(x, y, x + 6, y + 8, 0);
            Paint(x + 2, y + 2, x + 4, y + 6, 1);
        }

    unsigned char *rows[kHeight];
    for (int y = 0; y < kHeight; ++y) rows[y] = pixels[y];
    RegionRect found[4];
    ReverseVideoPage page;
    memset(&page, 0, sizeof page);
    page.width = kWidth;
    page.height = kHeight;
    page.rows = rows;
    page.maxRegions = 4;
    page.regions = found;

    const int result = ReverseVideo(&page);
    if (result != REVERSE_OK || page.regionCount != 1) {
        fprintf(stderr, "consume_c: result %d, %d blocks; expected 0 and 1\n", result,
                (int)page.regionCount);
        return 1;
    }
    const RegionRect *b = &found[0];
    if (b->left != 20 || b->top != 40 || b->right != 280 || b->bottom != 130) {
        fprintf(stderr, "consume_c: block %d %d %d %d, expected 20 40 280 130\n", (int)b->left,
                (int)b->top, (int)b->right, (int)b->bottom);
        return 1;
    }
    /* A letter stroke is ink now, the ground between letters paper, the
     * ten columns at each end paper, and the page around stays paper. */
    const int ok = Ink(32, 52) && Ink(38, 60) && !Ink(100, 45) && !Ink(150, 127) &&
                   !Ink(25, 80) && !Ink(275, 80) && !Ink(10, 10) && !Ink(290, 160);
    if (!ok) {
        fprintf(stderr, "consume_c: the block was not rewritten as expected\n");
        return 1;
    }
    printf("consume_c: block 20 40 280 130 rewritten\n");
    return 0;
}
