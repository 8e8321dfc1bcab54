// SPDX-License-Identifier: BSD-2-Clause
/*
 * page_set.h - a fixed set of pages on which two builds of the library
 * must agree byte for byte, and the file of expected results that carries
 * one build's outcome to the other.
 *
 * The pages are drawn by deterministic code (a seeded xorshift generator,
 * plain integer arithmetic, each random draw in a statement of its own),
 * so every platform and compiler draws the same bytes;
 * the file keeps, for each page, a digest of the drawn page (to tell a
 * drawing fault from a library fault), the result code, the block count,
 * the reported rectangles and the whole output page, stored as the
 * run-length coded XOR of output and input.
 *
 * Plain C11 and the public header only: the native writer calls
 * ReverseVideo directly, the Windows host through GetProcAddress.
 */
#ifndef REVERSE_TESTS_PLATFORM_PAGE_SET_H
#define REVERSE_TESTS_PLATFORM_PAGE_SET_H

#include <stdio.h>

#include "reverse.h"

typedef int (*ReverseVideoEntry)(ReverseVideoPage *page);

/*
 * PageSetWrite
 *   Input:  entry, the ReverseVideo to run; out, an open text stream.
 *   Result: 0 when every page was drawn, run and written; 1 otherwise
 *           (a message is printed on stderr).
 *   Notes:  the file is the reference for PageSetCheck; writing it twice
 *           with the same library gives the same bytes.
 */
int PageSetWrite(ReverseVideoEntry entry, FILE *out);

/*
 * PageSetCheck
 *   Input:  entry, the ReverseVideo to run; expected, an open stream of a
 *           file made by PageSetWrite.
 *   Result: the number of pages whose outcome differs from the file (each
 *           difference is printed on stderr), or -1 when the file cannot
 *           be read or does not hold exactly the page set.
 */
int PageSetCheck(ReverseVideoEntry entry, FILE *expected);

/*
 * PageSetCheckFile
 *   Input:  entry, the ReverseVideo to run; path, a file made by
 *           PageSetWrite.
 *   Result: 0 when every page agrees (a line on stdout says so), 1 when
 *           the file cannot be opened or read or a page differs (the
 *           reasons are printed on stderr): a host program's exit status.
 */
int PageSetCheckFile(ReverseVideoEntry entry, const char *path);

#endif /* REVERSE_TESTS_PLATFORM_PAGE_SET_H */
