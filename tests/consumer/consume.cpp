// SPDX-License-Identifier: BSD-2-Clause
// consume.cpp - a C++ host of the installed library: the page is a vector
// of rows, the output array a std::array. The page holds one block too
// tall to be wide (rows 30..229, columns 50..149) that must be found and
// rewritten along its rows, and a solid ink square that must be left
// alone. Exit status 0 when all is as expected, 1 otherwise.
#include <reverse.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

class Bitonal {
public:
    Bitonal(int width, int height)
        : width_(width), bytes_(static_cast<std::size_t>((width + 7) / 8)),
          rows_(static_cast<std::size_t>(height), std::vector<unsigned char>(bytes_, 0)) {}

    bool At(int x, int y) const {
        return ((Row(y)[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1) != 0;
    }

    void Rect(int left, int top, int right, int bottom, bool ink) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                unsigned char &byte = Row(y)[static_cast<std::size_t>(x / 8)];
                const auto bit = static_cast<unsigned char>(0x80u >> (x % 8));
                byte = static_cast<unsigned char>(ink ? (byte | bit) : (byte & ~bit));
            }
    }

    std::vector<unsigned char *> Table() {
        std::vector<unsigned char *> table;
        for (auto &row : rows_) table.push_back(row.data());
        return table;
    }

    int width() const { return width_; }
    int height() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<unsigned char> &Row(int y) { return rows_[static_cast<std::size_t>(y)]; }
    const std::vector<unsigned char> &Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }

    int width_;
    std::size_t bytes_;
    std::vector<std::vector<unsigned char>> rows_;
};

}  // namespace

int main() {
    Bitonal image(260, 260);
    image.Rect(50, 30, 149, 229, true);
    for (int top = 42; top + 8 <= 217; top += 19)
        for (int left = 62; left + 6 <= 137; left += 17) {
            image.Rect(left, top, left + 6, top + 8, false);
            image.Rect(left + 2, top + 2, left + 4, top + 6, true);
        }
    image.Rect(180, 40, 239, 99, true);  // solid: no light content inside

    std::vector<unsigned char *> table = image.Table();
    std::array<RegionRect, 4> found{};
    ReverseVideoPage page{};
    page.width = image.width();
    page.height = image.height();
    page.rows = table.data();
    page.maxRegions = static_cast<std::int32_t>(found.size());
    page.regions = found.data();

    const int result = ReverseVideo(&page);
    const RegionRect &b = found[0];
    if (result != REVERSE_OK || page.regionCount != 1 || b.left != 50 || b.top != 30 ||
        b.right != 150 || b.bottom != 230) {
        std::fprintf(stderr, "consume_cpp: result %d, %d blocks, first %d %d %d %d; "
                     "expected 0, 1, 50 30 150 230\n",
                     result, static_cast<int>(page.regionCount), static_cast<int>(b.left),
                     static_cast<int>(b.top), static_cast<int>(b.right),
                     static_cast<int>(b.bottom));
        return 1;
    }
    // Letter strokes turned ink, ground paper, the ten rows at each end
    // paper, the solid square untouched.
    const bool rewritten = image.At(62, 42) && image.At(68, 50) && !image.At(55, 100) &&
                           !image.At(100, 35) && !image.At(100, 225) && image.At(180, 40) &&
                           image.At(239, 99) && image.At(210, 70);
    if (!rewritten) {
        std::fprintf(stderr, "consume_cpp: the page was not rewritten as expected\n");
        return 1;
    }
    std::printf("consume_cpp: block 50 30 150 230 rewritten, solid square kept\n");
    return 0;
}
