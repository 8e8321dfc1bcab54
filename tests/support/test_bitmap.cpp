// SPDX-License-Identifier: BSD-2-Clause
#include "test_bitmap.h"

#include <sstream>
#include <stdexcept>

namespace reverse_test {

// Each row gets its pixel bytes first and its guard bytes after them, so the last pixel byte sits
// at index bytes - 1 and not at the end of the vector.
TestBitmap::TestBitmap(int32_t width, int32_t height, bool set, bool spareBits)
    : width_(width), height_(height) {
    const int32_t bytes = rowBytes();
    storage_.resize(static_cast<size_t>(height));
    for (auto &row : storage_) {
        row.assign(static_cast<size_t>(bytes), set ? 0xFF : 0x00);
        row.insert(row.end(), kGuardBytes, kGuardValue);
    }
    // Taken only once the rows have their final length, since inserting the guard bytes can move a
    // row's buffer.
    RebuildTable();
    if (width % 8 != 0) {
        // Pixels fill a byte from its top bit, so the spare bits are the low ones: width 10 takes
        // 2 bytes and gives 0xFF >> 2 = 0x3F, the low six bits of the second.
        const uint8_t spare = static_cast<uint8_t>(0xFFu >> (width % 8));
        for (auto &row : storage_) {
            uint8_t &last = row[static_cast<size_t>(bytes - 1)];
            last = static_cast<uint8_t>(spareBits ? (last | spare) : (last & ~spare));
        }
    }
}

TestBitmap TestBitmap::FromArt(const std::vector<std::string> &art) {
    const int32_t height = static_cast<int32_t>(art.size());
    // The height test keeps art[0] from being read when there are no lines; empty art gives a 0 x
    // 0 bitmap.
    const int32_t width = height == 0 ? 0 : static_cast<int32_t>(art[0].size());
    TestBitmap bitmap(width, height, false);
    for (int32_t y = 0; y < height; ++y) {
        const std::string &line = art[static_cast<size_t>(y)];
        if (static_cast<int32_t>(line.size()) != width)
            throw std::invalid_argument("ragged art");
        for (int32_t x = 0; x < width; ++x) {
            const char c = line[static_cast<size_t>(x)];
            bitmap.Put(x, y, c == '#' || c == 'X' || c == '1');
        }
    }
    return bitmap;
}

// The coordinates are not range-checked, so the caller must stay inside the page. For x = 10 this
// reads byte 1 with mask 0x80 >> 2 = 0x20.
bool TestBitmap::Get(int32_t x, int32_t y) const {
    return (storage_[static_cast<size_t>(y)][static_cast<size_t>(x >> 3)] & (0x80u >> (x & 7))) != 0;
}

void TestBitmap::Put(int32_t x, int32_t y, bool set) {
    uint8_t &byte = storage_[static_cast<size_t>(y)][static_cast<size_t>(x >> 3)];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = static_cast<uint8_t>(set ? (byte | bit) : (byte & ~bit));
}

void TestBitmap::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool set) {
    for (int32_t y = y0 < 0 ? 0 : y0; y <= y1 && y < height_; ++y)
        for (int32_t x = x0 < 0 ? 0 : x0; x <= x1 && x < width_; ++x)
            Put(x, y, set);
}

void TestBitmap::RandomizeSpareBits(uint32_t seed) {
    if (width_ % 8 == 0) return;
    const uint8_t spare = static_cast<uint8_t>(0xFFu >> (width_ % 8));
    uint32_t state = seed * 2654435761u + 1u;
    for (auto &row : storage_) {
        state = state * 1664525u + 1013904223u;
        uint8_t &last = row[static_cast<size_t>(rowBytes() - 1)];
        // Only the spare positions take bits from the generator's top byte; the pixel bits beside
        // them are kept.
        last = static_cast<uint8_t>((last & ~spare) | ((state >> 24) & spare));
    }
}

bool TestBitmap::GuardsIntact() const {
    for (const auto &row : storage_)
        for (size_t i = static_cast<size_t>(rowBytes()); i < row.size(); ++i)
            if (row[i] != kGuardValue) return false;
    return true;
}

std::vector<uint8_t> TestBitmap::Bytes() const {
    std::vector<uint8_t> bytes;
    // Guard bytes are left out here, so equality, which is built on this, ignores them.
    for (const auto &row : storage_)
        bytes.insert(bytes.end(), row.begin(), row.begin() + rowBytes());
    return bytes;
}

std::string TestBitmap::Art() const {
    std::string text;
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) text += Get(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

bool TestBitmap::operator==(const TestBitmap &other) const {
    // The sizes must be compared too, because widths 9 and 10 both pack into 2 bytes a row and
    // could give identical bytes.
    return width_ == other.width_ && height_ == other.height_ && Bytes() == other.Bytes();
}

TestBitmap::TestBitmap(const TestBitmap &other)
    : width_(other.width_), height_(other.height_), storage_(other.storage_) {
    // The copied rows have buffers of their own; a copied table would still point into the other
    // bitmap's rows.
    RebuildTable();
}

TestBitmap &TestBitmap::operator=(const TestBitmap &other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        storage_ = other.storage_;
        RebuildTable();
    }
    return *this;
}

void TestBitmap::RebuildTable() {
    table_.clear();
    for (auto &row : storage_) table_.push_back(row.data());
}

std::string PageDifference(const TestBitmap &actual, const TestBitmap &expected) {
    if (actual == expected) return {};
    std::ostringstream out;
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        out << "size " << actual.width() << "x" << actual.height() << " vs expected "
            << expected.width() << "x" << expected.height();
        // Returns before the pixel loops, which index both bitmaps by actual's size.
        return out.str();
    }
    int64_t differing = 0;
    for (int32_t y = 0; y < actual.height(); ++y)
        for (int32_t x = 0; x < actual.width(); ++x)
            if (actual.Get(x, y) != expected.Get(x, y)) {
                // Only the first 12 pixels are listed, but the count goes on to the end.
                if (differing < 12)
                    out << " (" << x << "," << y << ")=" << (actual.Get(x, y) ? "ink" : "paper");
                ++differing;
            }
    // The last byte also holds pixels, so a row can be shown here for a pixel difference already
    // listed above.
    if (actual.width() % 8 != 0) {
        const auto last = static_cast<size_t>(actual.rowBytes() - 1);
        int shown = 0;
        for (int32_t y = 0; y < actual.height() && shown < 4; ++y) {
            // Held as unsigned so that the stream prints a number, not a character.
            const unsigned a = actual.RowStorage(y)[last];
            const unsigned e = expected.RowStorage(y)[last];
            if (a != e) {
                // Switching back to decimal matters because std::hex persists and would change the
                // next row number.
                out << " row " << y << " last byte 0x" << std::hex << a << " want 0x" << e
                    << std::dec << ";";
                ++shown;
            }
        }
    }
    // The total is known only after the scan, so it is written separately and put in front.
    std::ostringstream head;
    head << differing << " pixels differ";
    return head.str() + out.str();
}

}  // namespace reverse_test
