/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * write_expected_results.c - runs the native build of the library on the
 * page set and writes the expected results that the Windows host compares
 * the DLL with:
 *
 *   write_expected_results OUTPUT
 *
 * The file is kept in the repository (tests/platform/expected_results.txt);
 * a native test writes it anew and compares, so it never falls behind the
 * page set or the library.
 */
#include <stdio.h>

#include "page_set.h"
#include "reverse.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: write_expected_results OUTPUT\n");
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    const int failed = PageSetWrite(ReverseVideo, out);
    if (fclose(out) != 0 || failed) {
        fprintf(stderr, "%s: not written\n", argv[1]);
        return 1;
    }
    return 0;
}
