// SPDX-License-Identifier: BSD-2-Clause
// memcheck_guard.cpp - a test of the valgrind build itself: it passes
// only when the test programs really run under valgrind's memcheck, so
// that the valgrind preset cannot pass by running them bare.
//
// Valgrind preloads its tool's library into every program it runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "vgpreload_memcheck") != nullptr) {
        std::puts("running under valgrind memcheck");
        return 0;
    }
    std::fprintf(stderr, "not running under valgrind memcheck (LD_PRELOAD: %s)\n",
                 preload != nullptr ? preload : "unset");
    return 1;
}
