// SPDX-License-Identifier: BSD-2-Clause
// module.cpp - reverse_video._reverse_video, the compiled part of the
// Python package: it takes pages from Python objects, calls ReverseVideo
// (compiled into this module from the library's own sources) with the
// interpreter lock released, and hands back the blocks. The public API and
// its checks of Python types are in reverse_video/__init__.py.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "page_threshold.h"
#include "pixel_rows.h"
#include "reverse.h"

namespace py = pybind11;

namespace reverse_video_python {

namespace {

using Block = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using Blocks = std::vector<Block>;

// Held as 64-bit so that CheckSize compares without narrowing: 2147483648 arrives intact and is
// refused rather than wrapping to a negative int32.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A Py_buffer released when it goes out of scope.
class BufferView {
public:
    // A throw from here means the object was never constructed, so the destructor does not run and
    // no view that was never obtained gets released. The error Python set is cleared first,
    // because the exception thrown instead carries its own text naming the argument and the type
    // received.
    BufferView(PyObject *object, int flags, const char *name) {
        if (PyObject_GetBuffer(object, &view_, flags) != 0) {
            PyErr_Clear();
            throw py::type_error(std::string(name) +
                                 " must support the buffer protocol (a bytearray, memoryview "
                                 "or NumPy array), not " +
                                 Py_TYPE(object)->tp_name);
        }
    }
    // Needs the interpreter lock. The entry points therefore declare their views outside the block
    // that releases the lock, so the views are destroyed after it has been taken back.
    ~BufferView() { PyBuffer_Release(&view_); }
    // A copy would release the same Py_buffer a second time.
    BufferView(const BufferView &) = delete;
    BufferView &operator=(const BufferView &) = delete;
    const Py_buffer &view() const { return view_; }

private:
    Py_buffer view_{};
};

// The page and the target of the entry points that take 2-D byte arrays.
struct PageBuffers {
    // Both requests ask for shape and strides, so sliced arrays are accepted at this stage; the
    // target's flags also demand writable memory. The source is acquired first, following the
    // order of the members, and if the target then fails the source is released by its own
    // destructor.
    PageBuffers(const py::object &page, const py::object &into)
        : source(page.ptr(), PyBUF_RECORDS_RO, "image"), target(into.ptr(), PyBUF_RECORDS, "target") {}
    BufferView source;
    BufferView target;
};

// Must run before a size is cast to int32 in CallLibrary, where a larger value would be cut off.
// Zero passes, so an empty page is legal and the code further down has to cope with it.
void CheckSize(std::int64_t value, const char *name) {
    if (value < 0 || value > kInt32Max) {
        throw py::value_error(std::string(name) + " must be between 0 and 2147483647, not " +
                              std::to_string(value));
    }
}

// Rounds up to whole bytes: width 8 gives 1, width 9 gives 2, width 0 gives 0. In 64 bits the
// added 7 cannot overflow for a width that passed CheckSize.
std::int64_t RowBytes(std::int64_t width) { return (width + 7) / 8; }

// Result 4 of ReverseVideo, raised in Python as MemoryError with this text.
struct LibraryOutOfMemory : std::bad_alloc {
    // Deriving from std::bad_alloc lets pybind11 turn this into MemoryError with this text, and
    // lets one handler in CorrectPacked catch both it and a failed allocation.
    const char *what() const noexcept override {
        return "ReverseVideo could not obtain working memory (result 4)";
    }
};

// Calls ReverseVideo on rows (height pointers) and returns the blocks it
// rewrote. Runs without the interpreter lock; throws LibraryOutOfMemory on
// result 4 (REVERSE_NO_MEMORY), the only other result.
Blocks CallLibrary(std::uint8_t **rows, std::int64_t width, std::int64_t height,
                   std::int64_t maxRegions) {
    // The whole array is allocated up front at 16 bytes an entry, so a maxRegions of 1,000,000
    // takes 16 MB however few blocks are found. Zero entries still give a non-null pointer. The
    // entries start uninitialised; only the first regionCount are read below.
    std::unique_ptr<RegionRect[]> regions(new RegionRect[static_cast<std::size_t>(maxRegions)]);
    // Value initialisation zeroes the reserved bytes and regionCount as well as the fields set
    // next.
    ReverseVideoPage page{};
    page.width = static_cast<std::int32_t>(width);
    page.height = static_cast<std::int32_t>(height);
    page.rows = rows;
    page.maxRegions = static_cast<std::int32_t>(maxRegions);
    page.regions = regions.get();
    if (ReverseVideo(&page) != REVERSE_OK) {
        // The blocks reported before the failure are dropped here, although their pixels in rows
        // stay rewritten. A caller that passed the user's own memory has to undo that itself, as
        // CorrectPacked does.
        throw LibraryOutOfMemory();
    }
    Blocks blocks;
    blocks.reserve(static_cast<std::size_t>(page.regionCount));
    for (std::int32_t i = 0; i < page.regionCount; ++i) {
        const RegionRect &r = regions[static_cast<std::size_t>(i)];
        // Plain C++ tuples, because no Python object may be created without the interpreter lock;
        // ToList converts them once it is held again.
        blocks.emplace_back(r.left, r.top, r.right, r.bottom);
    }
    return blocks;
}

// A packed page of the binding's own, rows contiguous.
struct PackedPage {
    // rowBytes must stay declared before bytes, since members are initialised in declaration order
    // and the size of bytes is computed from it. The pixels start uninitialised, so each row has
    // to be packed before the library sees the page. At width 10, rowBytes is 2 and row 3 starts
    // at byte 6.
    PackedPage(std::int64_t width, std::int64_t height)
        : rowBytes(RowBytes(width)),
          bytes(new std::uint8_t[static_cast<std::size_t>(rowBytes * height)]),
          rows(static_cast<std::size_t>(height)) {
        for (std::int64_t y = 0; y < height; ++y) {
            rows[static_cast<std::size_t>(y)] = bytes.get() + y * rowBytes;
        }
    }
    std::int64_t rowBytes;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<std::uint8_t *> rows;
};

// Creates Python objects, so it must be called with the interpreter lock held, after the unlocked
// block has ended.
py::list ToList(const Blocks &blocks) {
    py::list list;
    for (const Block &block : blocks) {
        list.append(py::make_tuple(std::get<0>(block), std::get<1>(block), std::get<2>(block),
                                   std::get<3>(block)));
    }
    return list;
}

// The page of one-byte-per-pixel bitonal rows: packs it, calls the library and
// writes the corrected page as one byte per pixel (inkValue, paperValue).
// sourceRow(y) gives row y's first pixel (pixels step bytes apart),
// targetRow(y) the target's row y (contiguous). Runs without the
// interpreter lock.
template <typename SourceRow, typename TargetRow>
Blocks CorrectBytePage(SourceRow sourceRow, std::ptrdiff_t step, InkBytes ink,
                       TargetRow targetRow, std::uint8_t inkValue, std::uint8_t paperValue,
                       std::int64_t width, std::int64_t height, std::int64_t maxRegions) {
    // The source is packed completely before the first target row is written, so source and target
    // may be the same memory. An allocation failure or a result 4 leaves the target as it was,
    // because the library works on this private page.
    PackedPage page(width, height);
    for (std::int64_t y = 0; y < height; ++y) {
        // step is passed through as the distance between neighbouring pixels, so every second
        // column of an array is read with step 2 and no copy is made first.
        PackRow(sourceRow(y), step, width, ink, page.rows[static_cast<std::size_t>(y)]);
    }
    Blocks blocks = CallLibrary(page.rows.data(), width, height, maxRegions);
    for (std::int64_t y = 0; y < height; ++y) {
        UnpackRow(page.rows[static_cast<std::size_t>(y)], width, inkValue, paperValue,
                  targetRow(y));
    }
    return blocks;
}

py::list CorrectPacked(py::object buffer, std::int64_t width, std::int64_t height,
                       std::int64_t stride, std::int64_t maxRegions) {
    CheckSize(width, "width");
    CheckSize(height, "height");
    CheckSize(maxRegions, "max_regions");
    // Relies on the width check above: RowBytes is then at least 0, so a negative stride is
    // refused here too.
    if (stride < RowBytes(width)) {
        throw py::value_error("stride must be at least (width + 7) // 8 = " +
                              std::to_string(RowBytes(width)) + " bytes, not " +
                              std::to_string(stride));
    }
    // Asks for the most permissive view, read-only and strided memory included, so that the two
    // checks below can refuse those cases with messages of their own instead of the general one
    // from BufferView.
    BufferView buffer_view(buffer.ptr(), PyBUF_FULL_RO, "buffer");
    const Py_buffer &view = buffer_view.view();
    if (view.readonly) {
        throw py::type_error(std::string("buffer must be writable (a bytearray, a writable "
                                         "memoryview or NumPy array); this ") +
                             Py_TYPE(buffer.ptr())->tp_name + " is read-only");
    }
    if (!PyBuffer_IsContiguous(&view, 'C')) {
        throw py::value_error("buffer must be C-contiguous");
    }
    const auto size = static_cast<std::int64_t>(view.len);
    // Divides instead of multiplying, because height * stride could overflow for a huge stride.
    // With 100 bytes and 7 rows the quotient is 14: stride 14 needs 98 bytes and passes, stride 15
    // would need 105 and is refused. The test on height keeps an empty page from dividing by zero.
    if (height > 0 && stride > size / height) {
        throw py::value_error("buffer holds " + std::to_string(size) +
                              " bytes, fewer than height * stride = " +
                              std::to_string(height) + " * " + std::to_string(stride));
    }
    auto *base = static_cast<std::uint8_t *>(view.buf);
    Blocks blocks;
    {
        // Declared first in the block and so destroyed last: the row table and the saved copy are
        // freed before the lock is taken back, also when an exception leaves the block. The buffer
        // view outside stays held meanwhile, which obliges the exporter to keep the memory in
        // place.
        py::gil_scoped_release unlocked;
        std::vector<std::uint8_t *> rows(static_cast<std::size_t>(height));
        for (std::int64_t y = 0; y < height; ++y) {
            rows[static_cast<std::size_t>(y)] = base + y * stride;
        }
        // The page as it came, to put back if the library runs out of
        // memory part-way (it leaves the blocks found so far rewritten).
        const auto pageBytes = static_cast<std::size_t>(height * stride);
        // Made before the library touches anything, so if this allocation itself fails there is
        // nothing to restore. The product cannot overflow, as the check above bounds it by the
        // buffer's size, and the copy includes any gap bytes between rows.
        std::unique_ptr<std::uint8_t[]> original(new std::uint8_t[pageBytes]);
        std::memcpy(original.get(), base, pageBytes);
        try {
            blocks = CallLibrary(rows.data(), width, height, maxRegions);
        } catch (const std::bad_alloc &) {
            std::memcpy(base, original.get(), pageBytes);
            // Rethrows the same exception object, so the text of LibraryOutOfMemory survives to
            // Python.
            throw;
        }
    }
    return ToList(blocks);
}

py::list CorrectPixels(py::object source, py::object target, bool inkIsZero,
                       std::uint8_t inkValue, std::uint8_t paperValue, std::int64_t maxRegions) {
    CheckSize(maxRegions, "max_regions");
    const PageBuffers buffers(source, target);
    const Py_buffer &in = buffers.source.view();
    const Py_buffer &out = buffers.target.view();
    if (in.ndim != 2 || in.itemsize != 1) {
        throw py::value_error("image must be 2-D with one byte per pixel");
    }
    // The dimension test comes first because shape[1] exists only for a 2-D view. Contiguity is
    // what allows target rows to be addressed as y * width below, without looking at the target's
    // strides.
    if (out.ndim != 2 || out.itemsize != 1 || out.shape[0] != in.shape[0] ||
        out.shape[1] != in.shape[1] || !PyBuffer_IsContiguous(&out, 'C')) {
        throw py::value_error("target must be a C-contiguous 2-D byte array of the image's shape");
    }
    const std::int64_t height = in.shape[0];
    const std::int64_t width = in.shape[1];
    CheckSize(width, "width");
    CheckSize(height, "height");
    // buf points at the first logical pixel, which need not be the lowest address. For an array
    // flipped top to bottom the row stride is negative, and row 1 lies before row 0 in memory.
    const auto *first = static_cast<const std::uint8_t *>(in.buf);
    auto *targetBase = static_cast<std::uint8_t *>(out.buf);
    const std::ptrdiff_t rowStride = in.strides[0];
    Blocks blocks;
    {
        py::gil_scoped_release unlocked;
        // The lambdas capture locals by reference, which is fine because they are called only
        // during this call. The source steps by its own strides in both directions, while the
        // target uses plain y * width.
        blocks = CorrectBytePage([&](std::int64_t y) { return first + y * rowStride; },
                                 in.strides[1], inkIsZero ? InkBytes::Zero : InkBytes::NonZero,
                                 [&](std::int64_t y) { return targetBase + y * width; },
                                 inkValue, paperValue, width, height, maxRegions);
    }
    return ToList(blocks);
}

// Takes bare addresses and holds no reference to either image, so the caller must keep both alive,
// with their row tables unchanged, until the call returns. Width and height must be those of the
// images, since a row table does not carry its own size.
py::list CorrectPilRows(std::uintptr_t sourceRows, std::uintptr_t targetRows, std::int64_t width,
                        std::int64_t height, std::int64_t maxRegions) {
    CheckSize(width, "width");
    CheckSize(height, "height");
    CheckSize(maxRegions, "max_regions");
    // Null tables are tolerated for an empty page, where no row is ever looked up.
    if (height > 0 && (sourceRows == 0 || targetRows == 0)) {
        throw py::value_error("the image has no 8-bit rows");
    }
    // Pillow's row tables (Image.im.unsafe_ptrs "image8"): height pointers
    // to rows of one byte per pixel, 0 black and 255 white in mode 1.
    const auto *const *in = reinterpret_cast<const std::uint8_t *const *>(sourceRows);
    auto *const *out = reinterpret_cast<std::uint8_t *const *>(targetRows);
    Blocks blocks;
    {
        py::gil_scoped_release unlocked;
        // Each row is fetched through its own pointer, so the rows need not be adjacent. Ink is
        // read as 0 and written back as 0, with paper as 255, matching mode 1 in both directions.
        blocks = CorrectBytePage([&](std::int64_t y) { return in[y]; }, 1, InkBytes::Zero,
                                 [&](std::int64_t y) { return out[y]; }, 0, 255, width, height,
                                 maxRegions);
    }
    return ToList(blocks);
}

// How the rows of a page that is not bitonal hold their pixels: a layout
// the threshold unit takes, or one of Pillow's 4-byte forms, whose bytes
// are gathered into one it takes first.
enum class GreyRows : int {
    // These numbers reach Python through the LAYOUTS dictionary and come back as the layout
    // argument. A new layout needs an entry here, a case in DescribeGreyRows and a name in that
    // dictionary.
    Grey8 = 0,
    GreyAlpha8 = 1,
    Rgb8 = 2,
    Rgba8 = 3,
    Grey16BigEndian = 4,
    Grey16LittleEndian = 5,
    Palette8 = 6,       // one-byte indices into a palette of RGB triples
    PillowRgb = 7,      // Pillow's RGB: R, G, B and a byte of padding
    PillowGreyAlpha = 8 // Pillow's LA: L, L, L, A
};

// The rows' layout, and where a pixel's bytes go, as the unit sees them.
struct GreyLayout {
    // rows names the form in memory and unit the form handed to the converter; they differ for the
    // Pillow forms. PillowRgb at width 100 has a rowBytes of 400, but its gathered row is Rgb8 and
    // takes 300.
    GreyRows rows;
    reverse_threshold::PixelLayout unit;  // for the rows as converted
    std::size_t rowBytes;                 // bytes of a source row's pixels
};

// Expects a width that has passed CheckSize, since a negative one would become a huge size_t.
GreyLayout DescribeGreyRows(int code, std::int64_t width) {
    using reverse_threshold::PixelLayout;
    const auto w = static_cast<std::size_t>(width);
    // The enum has a fixed underlying type, so casting any int to it is well defined; a code that
    // matches no case leaves the switch and reaches the throw below.
    switch (static_cast<GreyRows>(code)) {
        case GreyRows::Grey8: return {GreyRows::Grey8, PixelLayout::Grey8, w};
        case GreyRows::GreyAlpha8: return {GreyRows::GreyAlpha8, PixelLayout::GreyAlpha8, 2 * w};
        case GreyRows::Rgb8: return {GreyRows::Rgb8, PixelLayout::Rgb8, 3 * w};
        case GreyRows::Rgba8: return {GreyRows::Rgba8, PixelLayout::Rgba8, 4 * w};
        case GreyRows::Grey16BigEndian:
            return {GreyRows::Grey16BigEndian, PixelLayout::Grey16BigEndian, 2 * w};
        case GreyRows::Grey16LittleEndian:
            return {GreyRows::Grey16LittleEndian, PixelLayout::Grey16LittleEndian, 2 * w};
        // Listed as Grey8 because a palette lookup yields grey directly. CorrectGreyPage handles
        // this layout before it consults unit.
        case GreyRows::Palette8: return {GreyRows::Palette8, PixelLayout::Grey8, w};
        case GreyRows::PillowRgb: return {GreyRows::PillowRgb, PixelLayout::Rgb8, 4 * w};
        case GreyRows::PillowGreyAlpha:
            return {GreyRows::PillowGreyAlpha, PixelLayout::GreyAlpha8, 4 * w};
    }
    throw py::value_error("unknown row layout " + std::to_string(code));
}

// Thrown without the interpreter lock, raised as ValueError.
struct BadPaletteIndex : std::runtime_error {
    BadPaletteIndex() : std::runtime_error("a pixel's palette index lies beyond the palette") {}
};

// Binarises a page as the reverse-video tool does (the shared threshold
// unit: grey levels, one global threshold, grey < threshold is ink), calls
// the library and writes the corrected page as one byte per pixel.
// sourceRow(y) gives row y's pixels in the layout, targetRow(y) the
// target's row y. Returns the blocks and the threshold. Runs without the
// interpreter lock.
template <typename SourceRow, typename TargetRow>
std::pair<Blocks, int> CorrectGreyPage(SourceRow sourceRow, const GreyLayout &layout,
                                       const std::uint8_t *palette, std::size_t paletteSize,
                                       TargetRow targetRow, std::uint8_t inkValue,
                                       std::uint8_t paperValue, std::int64_t width,
                                       std::int64_t height, std::int64_t maxRegions) {
    namespace threshold = reverse_threshold;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Grey levels: the rows themselves when they are 8-bit grey, else
    // converted into a page of the binding's own.
    std::unique_ptr<std::uint8_t[]> greyPage;
    // One row of scratch space, reused for each row; it stays empty unless the source is one of
    // the two Pillow forms.
    std::vector<std::uint8_t> gathered;
    // greyPage doubles as a flag: null means the source rows already are grey levels. An empty
    // page still sets it, because a zero-length new returns a non-null pointer.
    if (layout.rows != GreyRows::Grey8) {
        greyPage.reset(new std::uint8_t[w * h]);
    }
    if (layout.rows == GreyRows::PillowRgb) gathered.resize(3 * w);
    if (layout.rows == GreyRows::PillowGreyAlpha) gathered.resize(2 * w);
    // Looks at greyPage at each call, so for a converted page it must not be used after the reset
    // below: it would then hand out raw source rows as if they were grey.
    auto greyRow = [&](std::size_t y) -> const std::uint8_t * {
        return greyPage ? greyPage.get() + y * w : sourceRow(static_cast<std::int64_t>(y));
    };
    // Skipped entirely for 8-bit grey. Rows are converted one at a time because a Pillow row table
    // gives no fixed distance from one row to the next.
    for (std::size_t y = 0; greyPage && y < h; ++y) {
        const std::uint8_t *row = sourceRow(static_cast<std::int64_t>(y));
        std::uint8_t *grey = greyPage.get() + y * w;
        if (layout.rows == GreyRows::Palette8) {
            if (!threshold::ConvertPaletteToGrey(row, w, 1, w, palette, paletteSize, grey, w)) {
                // Raised before any target row is written, so a bad index leaves the target
                // unchanged.
                throw BadPaletteIndex();
            }
            continue;
        }
        if (layout.rows == GreyRows::PillowRgb || layout.rows == GreyRows::PillowGreyAlpha) {
            const bool rgb = layout.rows == GreyRows::PillowRgb;
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t *pixel = row + 4 * x;
                if (rgb) {
                    // Closes the gap left by the padding byte: pixel 2 sits at source bytes 8 to
                    // 10 and goes to gathered bytes 6 to 8.
                    std::memcpy(gathered.data() + 3 * x, pixel, 3);
                } else {
                    // Keeps the first grey byte and the alpha, skipping the two repeats between
                    // them: pixel 1 is read from source bytes 4 and 7 and stored at gathered bytes
                    // 2 and 3.
                    gathered[2 * x] = pixel[0];
                    gathered[2 * x + 1] = pixel[3];
                }
            }
            // From here on row is tightly packed in the layout that unit names.
            row = gathered.data();
        }
        // Computed from unit and not from layout.rowBytes, since a gathered row is shorter than
        // its source: 3 * w bytes against 4 * w for PillowRgb.
        const std::size_t bytes = threshold::BytesPerPixel(layout.unit) * w;
        if (!threshold::ConvertToGrey(row, layout.unit, w, 1, bytes, grey, w)) {
            // Not a condition a user's pixels are expected to cause, so it is not mapped to
            // ValueError; pybind11 reports it as RuntimeError.
            throw std::logic_error("the grey conversion refused a row");
        }
    }
    threshold::GreyHistogram total{};
    for (std::size_t y = 0; y < h; ++y) {
        // A fresh, zeroed histogram for each row, so that adding it to total counts the row once.
        threshold::GreyHistogram counts{};
        threshold::CountGreyLevels(greyRow(y), w, 1, w, counts);
        for (std::size_t level = 0; level < counts.size(); ++level) total[level] += counts[level];
    }
    // The split is taken from the sum over all rows, so one level applies to the whole page. That
    // is why packing needs a second pass: no row can be packed before the last one has been
    // counted.
    const int level = threshold::SplitThreshold(total);
    PackedPage page(width, height);
    for (std::size_t y = 0; y < h; ++y) {
        threshold::PackInk(greyRow(y), w, 1, w, level, page.rows[y],
                           static_cast<std::size_t>(page.rowBytes));
    }
    // Gives back the grey page before the library asks for working memory. At 2480 x 3508 that is
    // about 8.7 MB, against about 1.1 MB for the packed page that is still needed. For 8-bit grey
    // there is nothing to free.
    greyPage.reset();
    Blocks blocks = CallLibrary(page.rows.data(), width, height, maxRegions);
    for (std::int64_t y = 0; y < height; ++y) {
        UnpackRow(page.rows[static_cast<std::size_t>(y)], width, inkValue, paperValue,
                  targetRow(y));
    }
    // The move is needed because a braced return would otherwise copy the vector of blocks.
    return {std::move(blocks), level};
}

// The palette argument: RGB triples, at most 256.
std::string PaletteBytes(const py::bytes &palette) {
    // Copies the bytes out of the Python object, so the palette can be read while the interpreter
    // lock is released.
    std::string bytes = palette;
    // An empty palette passes, as layouts without one need none. Ten bytes fail, since 10 % 3 is
    // 1, and the upper bound is 768 bytes, one triple for each value an index byte can take.
    if (bytes.size() % 3 != 0 || bytes.size() > 3 * 256) {
        throw py::value_error("palette must hold at most 256 RGB triples");
    }
    return bytes;
}

py::tuple CorrectGrey(py::object source, int layoutCode, py::bytes palette, py::object target,
                      std::uint8_t inkValue, std::uint8_t paperValue, std::int64_t maxRegions) {
    CheckSize(maxRegions, "max_regions");
    const PageBuffers buffers(source, target);
    const Py_buffer &in = buffers.source.view();
    const Py_buffer &out = buffers.target.view();
    // Pixels of several bytes are addressed as one run, hence the column stride of 1. A row stride
    // below the row's length is refused, which rules out flipped arrays here, unlike in
    // CorrectPixels.
    if (in.ndim != 2 || in.itemsize != 1 || in.strides[1] != 1 || in.strides[0] < in.shape[1]) {
        throw py::value_error("image rows must be 2-D bytes, each row's bytes contiguous");
    }
    // Only the number of rows is compared with the source: the source's second dimension counts
    // bytes and the target's counts pixels.
    if (out.ndim != 2 || out.itemsize != 1 || out.shape[0] != in.shape[0] ||
        !PyBuffer_IsContiguous(&out, 'C')) {
        throw py::value_error("target must be a C-contiguous 2-D byte array, a byte a pixel");
    }
    const std::int64_t height = in.shape[0];
    // The target supplies the width in pixels, because the source's shape alone does not tell how
    // many bytes make up a pixel.
    const std::int64_t width = out.shape[1];
    CheckSize(width, "width");
    CheckSize(height, "height");
    const GreyLayout layout = DescribeGreyRows(layoutCode, width);
    // Ties the two shapes together: an rgb8 page whose target is 100 wide must have rows of
    // exactly 300 bytes, neither fewer nor padded.
    if (static_cast<std::size_t>(in.shape[1]) != layout.rowBytes) {
        throw py::value_error("image rows hold " + std::to_string(in.shape[1]) +
                              " bytes, not the " + std::to_string(layout.rowBytes) +
                              " that the width and the layout take");
    }
    // Lives outside the try block because the unlocked code reads it through a raw pointer.
    const std::string colours = PaletteBytes(palette);
    const auto *first = static_cast<const std::uint8_t *>(in.buf);
    auto *targetBase = static_cast<std::uint8_t *>(out.buf);
    const std::ptrdiff_t rowStride = in.strides[0];
    std::pair<Blocks, int> result;
    // The lock is released inside the try, so unwinding destroys the release object and takes the
    // lock back before the handler runs.
    try {
        py::gil_scoped_release unlocked;
        result = CorrectGreyPage([&](std::int64_t y) { return first + y * rowStride; }, layout,
                                 reinterpret_cast<const std::uint8_t *>(colours.data()),
                                 colours.size() / 3,
                                 [&](std::int64_t y) { return targetBase + y * width; },
                                 inkValue, paperValue, width, height, maxRegions);
    } catch (const BadPaletteIndex &error) {
        throw py::value_error(error.what());
    }
    return py::make_tuple(ToList(result.first), result.second);
}

// As in CorrectPilRows, the caller keeps both images alive. The layout code must also match the
// source image's mode: a row table holds no row length, so the byte count checked in CorrectGrey
// has nothing to be compared with here.
py::tuple CorrectGreyPilRows(std::uintptr_t sourceRows, int layoutCode, py::bytes palette,
                             std::uintptr_t targetRows, std::int64_t width, std::int64_t height,
                             std::int64_t maxRegions) {
    CheckSize(width, "width");
    CheckSize(height, "height");
    CheckSize(maxRegions, "max_regions");
    if (height > 0 && (sourceRows == 0 || targetRows == 0)) {
        throw py::value_error("the image has no row table");
    }
    const GreyLayout layout = DescribeGreyRows(layoutCode, width);
    const std::string colours = PaletteBytes(palette);
    // Pillow's row tables (Image.im.unsafe_ptrs "image"): height pointers
    // to rows in the mode's own layout; the target's are mode-1 rows.
    const auto *const *in = reinterpret_cast<const std::uint8_t *const *>(sourceRows);
    auto *const *out = reinterpret_cast<std::uint8_t *const *>(targetRows);
    std::pair<Blocks, int> result;
    try {
        py::gil_scoped_release unlocked;
        // The target is a mode-1 image whatever the source's layout, hence the fixed ink 0 and
        // paper 255.
        result = CorrectGreyPage([&](std::int64_t y) { return in[y]; }, layout,
                                 reinterpret_cast<const std::uint8_t *>(colours.data()),
                                 colours.size() / 3, [&](std::int64_t y) { return out[y]; }, 0,
                                 255, width, height, maxRegions);
    } catch (const BadPaletteIndex &error) {
        throw py::value_error(error.what());
    }
    return py::make_tuple(ToList(result.first), result.second);
}

}  // namespace

}  // namespace reverse_video_python

// The name given here must equal the extension module's file name without its suffix, as Python
// derives the initialisation function it looks for from it.
PYBIND11_MODULE(_reverse_video, module) {
    using namespace reverse_video_python;
    module.doc() =
        "The compiled part of reverse_video: ReverseVideo on packed rows, on 2-D byte "
        "arrays and on Pillow's mode-1 rows. Use the functions of reverse_video instead.";
    module.def("correct_packed", &CorrectPacked, py::arg("buffer"), py::arg("width"),
               py::arg("height"), py::arg("stride"), py::arg("max_regions"),
               "Rewrites packed MSB-first rows (a set bit is ink) in place; returns the "
               "blocks as (left, top, right, bottom) tuples. On MemoryError the buffer is "
               "as it came.");
    // The ink and paper arguments are bound as 8-bit unsigned integers, so pybind11 refuses a
    // value outside 0 to 255 with TypeError before CorrectPixels runs.
    module.def("correct_pixels", &CorrectPixels, py::arg("source"), py::arg("target"),
               py::arg("ink_is_zero"), py::arg("ink_value"), py::arg("paper_value"),
               py::arg("max_regions"),
               "Corrects a 2-D array of one byte per pixel (ink is 0, or ink is non-zero) "
               "into target, a C-contiguous array of the same shape, writing ink_value and "
               "paper_value; returns the blocks.");
    module.def("correct_pil_rows", &CorrectPilRows, py::arg("source_rows"),
               py::arg("target_rows"), py::arg("width"), py::arg("height"),
               py::arg("max_regions"),
               "Corrects a mode-1 Pillow image, given the addresses of its row table and of "
               "the target image's, into the target; returns the blocks.");
    // Lets the Python side choose a layout by name and pass the number on. The casts are needed
    // because a scoped enum does not convert to int by itself and GreyRows is not registered with
    // pybind11.
    py::dict layouts;
    layouts["grey8"] = static_cast<int>(GreyRows::Grey8);
    layouts["grey_alpha8"] = static_cast<int>(GreyRows::GreyAlpha8);
    layouts["rgb8"] = static_cast<int>(GreyRows::Rgb8);
    layouts["rgba8"] = static_cast<int>(GreyRows::Rgba8);
    layouts["grey16_big"] = static_cast<int>(GreyRows::Grey16BigEndian);
    layouts["grey16_little"] = static_cast<int>(GreyRows::Grey16LittleEndian);
    layouts["palette8"] = static_cast<int>(GreyRows::Palette8);
    layouts["pillow_rgb"] = static_cast<int>(GreyRows::PillowRgb);
    layouts["pillow_grey_alpha"] = static_cast<int>(GreyRows::PillowGreyAlpha);
    module.attr("LAYOUTS") = layouts;
    module.def("correct_grey", &CorrectGrey, py::arg("source"), py::arg("layout"),
               py::arg("palette"), py::arg("target"), py::arg("ink_value"),
               py::arg("paper_value"), py::arg("max_regions"),
               "Binarises a page of rows (2-D bytes, each row's pixels in the layout) as the "
               "reverse-video tool does, corrects it into target (a byte a pixel); returns "
               "(blocks, threshold).");
    module.def("correct_grey_pil_rows", &CorrectGreyPilRows, py::arg("source_rows"),
               py::arg("layout"), py::arg("palette"), py::arg("target_rows"), py::arg("width"),
               py::arg("height"), py::arg("max_regions"),
               "The same on a Pillow image's row table, into a mode-1 image's; returns "
               "(blocks, threshold).");
}
