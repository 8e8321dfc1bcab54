/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * page_set_check.c - a host that links the library in and runs it on the
 * page set, comparing every output byte, count and rectangle with the
 * results of the native build (the WebAssembly build runs it under Node):
 *
 *   page_set_check EXPECTED_RESULTS
 *
 * Exit status 0 when every page agrees.
 */
#include <stdio.h>

#include "page_set.h"
#include "reverse.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: page_set_check EXPECTED_RESULTS\n");
        return 2;
    }
    return PageSetCheckFile(ReverseVideo, argv[1]);
}
