// SPDX-License-Identifier: BSD-2-Clause
// reverse_fuzzer.cpp - the libFuzzer entry: every input is decoded into a
// page and a record, and the call on it is checked (call_checks.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/call_checks.h"
#include "fuzz/page_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reverse_fuzz::CheckCall(reverse_fuzz::DecodePage(data, size));
    return 0;
}
