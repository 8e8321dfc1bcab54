// SPDX-License-Identifier: BSD-2-Clause
// word_lanes.h - two 64-bit words worked as one.
//
// The column passes treat every column of a word alike, so they can work
// several words with each instruction. WordLanes holds two words; with GCC
// and clang it is a vector type (one SSE2 register on x86-64), elsewhere a
// plain pair with the same operators (lane-wise, + wrapping in each lane).
#ifndef REVERSE_BITMAP_WORD_LANES_H
#define REVERSE_BITMAP_WORD_LANES_H

#include <cstdint>

namespace reverse {

#if defined(__GNUC__) || defined(__clang__)
typedef uint64_t WordLanes __attribute__((vector_size(16)));
inline WordLanes MakeLanes(uint64_t first, uint64_t second) {
    return WordLanes{first, second};
}
#else
struct WordLanes {
    uint64_t lane[2];
    uint64_t &operator[](int i) { return lane[i]; }
    uint64_t operator[](int i) const { return lane[i]; }
};
inline WordLanes operator&(WordLanes a, WordLanes b) { return {{a[0] & b[0], a[1] & b[1]}}; }
inline WordLanes operator|(WordLanes a, WordLanes b) { return {{a[0] | b[0], a[1] | b[1]}}; }
inline WordLanes operator^(WordLanes a, WordLanes b) { return {{a[0] ^ b[0], a[1] ^ b[1]}}; }
inline WordLanes operator~(WordLanes a) { return {{~a[0], ~a[1]}}; }
inline WordLanes operator+(WordLanes a, WordLanes b) { return {{a[0] + b[0], a[1] + b[1]}}; }
inline WordLanes operator<<(WordLanes a, int n) { return {{a[0] << n, a[1] << n}}; }
inline WordLanes operator>>(WordLanes a, int n) { return {{a[0] >> n, a[1] >> n}}; }
inline WordLanes MakeLanes(uint64_t first, uint64_t second) { return {{first, second}}; }
#endif

inline constexpr int32_t kLaneWords = 2;

// True when no bit of either word is set.
inline bool LanesEmpty(WordLanes a) {
    return (a[0] | a[1]) == 0;
}

// Lanes that are not empty exactly when a holds a pair of bytes 2k and
// 2k + 1 that are both 0. Only that is promised: which bits are set tells
// nothing more.
inline WordLanes ZeroPairMarks(WordLanes a) {
#if defined(__GNUC__) || defined(__clang__)
    typedef uint16_t PairLanes __attribute__((vector_size(16)));
    return (WordLanes)((PairLanes)a == PairLanes{});
#else
    // A pair that is 0 borrows in the subtraction and keeps its top bit
    // clear in a; the lowest such pair always shows.
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kTops = 0x8000800080008000ull;
    return {{(a[0] - kOnes) & ~a[0] & kTops, (a[1] - kOnes) & ~a[1] & kTops}};
#endif
}

}  // namespace reverse

#endif
