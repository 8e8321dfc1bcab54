// SPDX-License-Identifier: BSD-2-Clause
// test_bitmap.h - an owning bitonal bitmap for tests, laid out like a
// caller's page: one separately allocated row per line, reached through a
// table of row pointers, each row RowBytes(width) bytes long followed by
// guard bytes that the library must never touch.
#ifndef REVERSE_TESTS_SUPPORT_TEST_BITMAP_H
#define REVERSE_TESTS_SUPPORT_TEST_BITMAP_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace reverse_test {

inline constexpr int kGuardBytes = 8;
inline constexpr uint8_t kGuardValue = 0xA5;

class TestBitmap {
public:
    // A width x height bitmap with every pixel set (set = true) or clear.
    // Spare bits after the last pixel of each row get spareBits' value.
    TestBitmap(int32_t width, int32_t height, bool set, bool spareBits = false);

    // Rows of text: '#' (or 'X', '1') is a set pixel, anything else clear.
    // All rows must have the same length.
    static TestBitmap FromArt(const std::vector<std::string> &art);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t rowBytes() const { return (width_ + 7) / 8; }

    // The row table, as the library takes it.
    uint8_t **rows() { return table_.data(); }

    bool Get(int32_t x, int32_t y) const;
    void Put(int32_t x, int32_t y, bool set);
    // Sets or clears the inclusive rectangle x0..x1, y0..y1 (clipped).
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool set);

    // Sets every spare bit of every row to a pseudo-random value.
    void RandomizeSpareBits(uint32_t seed);

    // Row y's pixel bytes followed by its guard bytes.
    const std::vector<uint8_t> &RowStorage(int32_t y) const {
        return storage_[static_cast<size_t>(y)];
    }
    // True when every guard byte still holds kGuardValue.
    bool GuardsIntact() const;

    // The pixel bytes of every row, concatenated (spare bits included).
    std::vector<uint8_t> Bytes() const;
    // The page as text, '#' for set and '.' for clear, one line per row.
    std::string Art() const;

    // Copies of the bitmap compare equal when every pixel byte (spare bits
    // included) is the same.
    bool operator==(const TestBitmap &other) const;

    TestBitmap(const TestBitmap &other);
    TestBitmap &operator=(const TestBitmap &other);
    TestBitmap(TestBitmap &&) = default;
    TestBitmap &operator=(TestBitmap &&) = default;

private:
    void RebuildTable();

    int32_t width_;
    int32_t height_;
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<uint8_t *> table_;
};

// Empty when the two bitmaps hold the same bytes (spare bits included),
// else the number of differing pixels, the first few of them and the
// first rows whose spare bits differ.
std::string PageDifference(const TestBitmap &actual, const TestBitmap &expected);

}  // namespace reverse_test

#endif
