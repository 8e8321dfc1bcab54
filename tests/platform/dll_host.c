/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * dll_host.c - a host as Windows programs use the library: it loads
 * Reverse.dll at run time, finds ReverseVideo by its plain name and runs it
 * on the page set, comparing every output byte, count and rectangle with
 * the results of the native build:
 *
 *   dll_host EXPECTED_RESULTS [DLL]
 *
 * DLL defaults to Reverse.dll, found by the usual search from the
 * program's own folder. Exit status 0 when every page agrees.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "page_set.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: dll_host EXPECTED_RESULTS [DLL]\n");
        return 2;
    }
    const char *dll = argc == 3 ? argv[2] : "Reverse.dll";
    HMODULE library = LoadLibraryA(dll);
    if (library == NULL) {
        fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", dll, GetLastError());
        return 1;
    }
    /* GetProcAddress gives a generic function pointer; the memcpy turns it
     * into the entry's type without a cast between function types. */
    FARPROC found = GetProcAddress(library, "ReverseVideo");
    if (found == NULL) {
        fprintf(stderr, "%s exports no ReverseVideo: error %lu\n", dll, GetLastError());
        FreeLibrary(library);
        return 1;
    }
    ReverseVideoEntry entry;
    memcpy(&entry, &found, sizeof entry);

    const int status = PageSetCheckFile(entry, argv[1]);
    FreeLibrary(library);
    return status;
}
