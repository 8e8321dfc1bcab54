// SPDX-License-Identifier: BSD-2-Clause
// reverse-video on bad inputs and outputs: a clear message naming the
// file, the documented exit status, and no output or temporary file left.
#include "tool_harness.h"

#include "leptonica_handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

using namespace tool_tests;
using reverse_video::PixHandle;

// A test page encoded in memory in a Leptonica format.
std::string EncodedPage(int width, int height, l_int32 format) {
    PixHandle pix(DrawTestPage(width, height, 3));
    // Leptonica allocates this buffer and the caller owns it, so the bytes are copied into the
    // string before lept_free releases it.
    l_uint8 *data = nullptr;
    std::size_t size = 0;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and this function
    // returns a string.
    EXPECT_EQ(pixWriteMem(&data, &size, pix.get(), format), 0);
    // The length is passed explicitly because encoded images contain zero bytes, at which a plain
    // C string conversion would stop.
    std::string bytes(reinterpret_cast<const char *>(data), size);
    lept_free(data);
    return bytes;
}

std::string PngOf(int width, int height) { return EncodedPage(width, height, IFF_PNG); }

// Appends the low byte first, to match the "II" byte order mark TiffOf writes: 258 (0x0102)
// becomes 02 01.
void Put16(std::string &out, unsigned int value) {
    out += static_cast<char>(value & 0xFFu);
    out += static_cast<char>((value >> 8) & 0xFFu);
}

// Low byte first as well: 1000 (0x3E8) becomes E8 03 00 00.
void Put32(std::string &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFFu);
}

// Overwrites four bytes that must already be in the string. The length stays the same, so offsets
// noted earlier remain valid. The value is narrowed to 32 bits, the width of a TIFF offset.
void Put32At(std::string &out, std::size_t at, std::size_t value) {
    std::string bytes;
    Put32(bytes, static_cast<std::uint32_t>(value));
    out.replace(at, 4, bytes);
}

// The size and sample layout one page of a TIFF states.
struct TiffPage {
    std::uint32_t width;
    std::uint32_t height;
    // One value serves every sample: TiffOf repeats it samplesPerPixel times.
    unsigned int bitsPerSample;
    unsigned int samplesPerPixel;  // 1 or 3
    unsigned int sampleFormat;     // 1 unsigned, 3 floating point
};

// An uncompressed little-endian TIFF, one directory and one strip of
// filler per page, stating the sizes and layouts given. With brokenChain
// the last directory links to a next one beyond the end of the file.
std::string TiffOf(const std::vector<TiffPage> &pages, bool brokenChain = false) {
    // The zero byte that completes the 16-bit 42 of the header is added on its own below, since
    // appending a literal stops at its first zero.
    std::string out = "II*";
    out += '\0';
    // Starts at 4, in the header, and moves to the end of each directory as it is written. The
    // zero put there ends the chain until a further page overwrites it.
    std::size_t link = out.size();  // where the next directory's offset goes
    Put32(out, 0);
    for (const TiffPage &page : pages) {
        const std::size_t strip = out.size();
        // Exactly one 8 x 8 page of 8-bit grey. Other pages may state far more than this, 3000000
        // x 8 for example, and the file still stays small.
        const std::uint32_t stripBytes = 64;
        out.append(stripBytes, '\x40');
        // Three BitsPerSample values do not fit in the entry: they go here.
        const std::size_t bitsArray = out.size();
        // Also written for one sample, where the entry holds the value itself and these two bytes
        // go unused. Either way an even number of bytes is added, so directories start on an even
        // offset, as TIFF requires: the first at 74 for grey (8 + 64 + 2) and at 78 for RGB.
        for (unsigned int i = 0; i < page.samplesPerPixel; ++i) Put16(out, page.bitsPerSample);
        // Must run before the directory is appended, while the end of the string is still the
        // place where it will start.
        Put32At(out, link, out.size());
        const bool rgb = page.samplesPerPixel == 3;
        // TIFF wants the entries in ascending tag order, so a new one has to go in at its place,
        // not at the end.
        const struct {
            unsigned int tag, type;
            std::uint32_t count, value;
        } tags[] = {{256, 4, 1, page.width},
                    {257, 4, 1, page.height},
                    {258, 3, page.samplesPerPixel,
                     rgb ? static_cast<std::uint32_t>(bitsArray) : page.bitsPerSample},
                    {259, 3, 1, 1},
                    {262, 3, 1, rgb ? 2u : 1u},
                    {273, 4, 1, static_cast<std::uint32_t>(strip)},
                    {277, 3, 1, page.samplesPerPixel},
                    {278, 4, 1, page.height},
                    {279, 4, 1, stripBytes},
                    {339, 3, 1, page.sampleFormat}};
        // The entry count is taken from the table, so adding a row keeps the directory consistent.
        Put16(out, static_cast<unsigned int>(std::size(tags)));
        for (const auto &t : tags) {
            Put16(out, t.tag);
            Put16(out, t.type);
            Put32(out, t.count);
            // Each entry is 12 bytes, the last four holding the value or an offset to it. A single
            // 16-bit value fills the first two of these and is padded. The three RGB bit depths
            // have a count of 3 and take the other branch, which writes their offset.
            if (t.type == 3 && t.count == 1) {
                Put16(out, t.value);
                Put16(out, 0);
            } else {
                Put32(out, t.value);
            }
        }
        link = out.size();
        Put32(out, 0);
    }
    // Here link is the next-directory field of the last page. With one grey page the file is 200
    // bytes long, so the field at 196 is set to 1200.
    if (brokenChain) Put32At(out, link, out.size() + 1000);
    return out;
}

// A page the tool should accept, put first so that the refusal has to come from page 2 or from the
// link to it.
const TiffPage kGreyPage{8, 8, 8, 1, 1};

std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // A real PNG supplies the signature and chunks, so only the stated size is out of the
    // ordinary.
    std::string png = PngOf(64, 64);
    // Overwrite IHDR's width and height (big-endian, bytes 16 to 23); the
    // header's checksum no longer matches, which the size check precedes.
    for (int i = 0; i < 4; ++i) {
        // Highest byte first, with shifts of 24, 16, 8 and 0: 40000 (0x9C40) becomes 00 00 9C 40.
        png[static_cast<std::size_t>(16 + i)] = static_cast<char>((width >> (24 - 8 * i)) & 0xFFu);
        png[static_cast<std::size_t>(20 + i)] = static_cast<char>((height >> (24 - 8 * i)) & 0xFFu);
    }
    return png;
}

struct BadInput {
    const char *name;      // test name and input file name
    std::string bytes;     // the file's content (none: the file is absent)
    // Separates an absent file from an empty one: missing.png and empty.png both have no bytes but
    // expect status 2 and 3.
    bool present;
    int status;            // the documented exit status
    const char *reason;    // part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Failures then show the case name in place of a dump of the struct.
void PrintTo(const BadInput &c, std::ostream *out) { *out << c.name; }

class ToolBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(ToolBadInput, ClearMessageStatusAndNoOutput) {
    const BadInput &c = GetParam();
    const std::string folder = FreshFolder();
    if (c.present) WriteFileBytes(folder + "/" + c.name, c.bytes);
    // Both an output and an overlay are requested, so the folder listing below shows that neither
    // is left behind. The output name keeps the input's extension, which makes its format one that
    // matches the input.
    const ToolRun run = RunTool(folder, {c.name, "-o", std::string("out-") + c.name,
                                         "--overlay", "overlay.png"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(std::string(c.name) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Only the input itself is left: no output, overlay or temporary file.
    EXPECT_EQ(FolderEntries(folder),
              c.present ? std::vector<std::string>{c.name} : std::vector<std::string>{});
}

// Multiplies before dividing, so 100 bytes keep 66. The start of the file survives, and with it
// the signature that identifies the format.
std::string Truncated(const std::string &bytes) { return bytes.substr(0, bytes.size() * 2 / 3); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolBadInput,
    testing::Values(
        BadInput{"missing.png", "", false, 2, "cannot open"},
        BadInput{"empty.png", "", true, 3, "empty file"},
        BadInput{"text.png", "just some words, not an image\n", true, 3, "not a readable image"},
        BadInput{"corrupt.png", "\x89PNG\r\n\x1a\n" + std::string(200, '\x5a'), true, 3,
                 "not a readable image"},
        BadInput{"truncated.png", Truncated(PngOf(301, 203)), true, 3, "truncated or corrupt"},
        BadInput{"truncated.pbm", "P4\n301 203\n" + std::string(1000, '\0'), true, 3,
                 "truncated or corrupt"},
        BadInput{"truncated.tif", Truncated(EncodedPage(301, 203, IFF_TIFF_G4)), true, 3, "not a readable image"},
        BadInput{"float.tif", TiffOf({{8, 8, 32, 1, 3}}), true, 4,
                 "unsupported pixel layout: 32 bits per sample, 1 samples per pixel, sample format 3"},
        BadInput{"float16.tif", TiffOf({{8, 8, 16, 1, 3}}), true, 4,
                 "unsupported pixel layout: 16 bits per sample"},
        BadInput{"float_rgb.tif", TiffOf({{8, 8, 32, 3, 3}}), true, 4,
                 "unsupported pixel layout: 32 bits per sample, 3 samples per pixel, sample format 3"},
        // Every page is checked before any is decoded.
        BadInput{"float_page2.tif", TiffOf({kGreyPage, {8, 8, 32, 1, 3}}), true, 4,
                 "page 2: unsupported pixel layout: 32 bits per sample"},
        BadInput{"huge_page2.tif", TiffOf({kGreyPage, {3000000, 8, 8, 1, 1}}), true, 5,
                 "page 2: image too large: 3000000 x 8"},
        BadInput{"broken_chain.tif", TiffOf({kGreyPage}, true), true, 3,
                 "cannot read the directory of page 2"},
        BadInput{"huge.pbm", "P4\n3000000000 1\n" + std::string(16, '\0'), true, 5,
                 "image too large: 3000000000 x 1"},
        BadInput{"tall.pbm", "P4\n8 1000001\n" + std::string(16, '\0'), true, 5,
                 "image too large: 8 x 1000001"},
        BadInput{"huge.png", PngHeaderOnly(40000, 40000), true, 5, "image too large: 40000 x 40000"}),
    [](const testing::TestParamInfo<BadInput> &param) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique. Keeping the extension tells truncated_png, truncated_pbm and truncated_tif
        // apart.
        std::string name = param.param.name;
        for (char &ch : name) if (ch == '.') ch = '_';
        return name;
    });

// An output that cannot be written: a missing folder, or a path through a
// file. The status is 6 and nothing is left beside the input.
TEST(ToolBadOutput, UnwritableOutput) {
    const std::string folder = FreshFolder();
    WriteFileBytes(folder + "/in.png", PngOf(301, 203));
    const ToolRun missing = RunTool(folder, {"in.png", "-o", "no/such/folder/out.png"});
    EXPECT_EQ(missing.status, 6) << missing.err;
    EXPECT_NE(missing.err.find("cannot write no/such/folder/out.png"), std::string::npos) << missing.err;
    // in.png is a regular file, so no folder of that name can be opened or created.
    const ToolRun throughFile = RunTool(folder, {"in.png", "-o", "in.png/out.png"});
    EXPECT_EQ(throughFile.status, 6) << throughFile.err;
    const ToolRun overlay = RunTool(folder, {"in.png", "--overlay", "no/such/overlay.png"});
    EXPECT_EQ(overlay.status, 6) << overlay.err;
    // The destination itself is writable here. Status 6 also covers a format that cannot hold the
    // pages of the input.
    const ToolRun pages = RunTool(folder, {ExamplesFolder() + "/two_pages.tif", "-o", "two.png"});
    EXPECT_EQ(pages.status, 6) << pages.err;
    EXPECT_NE(pages.err.find("2 pages need a TIFF or PDF output"), std::string::npos) << pages.err;
    // Checked once after all four runs, so a file left by any of them fails the test.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"in.png"});
}

// The input is never replaced without --in-place, however it is named.
TEST(ToolBadOutput, RefusesToOverwriteTheInput) {
    const std::string folder = FreshFolder();
    const std::string original = PngOf(301, 203);
    WriteFileBytes(folder + "/in.png", original);
    // Each list has three arguments with the destination last, which the failure message relies on
    // when it prints arguments[2]. With "." the output is a folder, and in.png keeps its name
    // inside it, which leads back to the input.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"in.png", "-o", "in.png"},
          std::vector<std::string>{"in.png", "-o", "./in.png"},
          std::vector<std::string>{"in.png", "-o", "."},
          std::vector<std::string>{"in.png", "--overlay", "in.png"},
          std::vector<std::string>{".", "-o", "."}}) {
        const ToolRun run = RunTool(folder, arguments);
        EXPECT_EQ(run.status, 7) << arguments[2] << ": " << run.err;
        EXPECT_NE(run.err.find("--in-place"), std::string::npos) << run.err;
    }
    // Compared byte for byte after all the runs, so a rewrite that merely yields an equal image
    // would fail too.
    EXPECT_EQ(ReadFileBytes(folder + "/in.png"), original);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"in.png"});
}

struct UsageCase {
    std::vector<std::string> arguments;
    const char *message;
};

TEST(ToolUsage, BadCommandLinesExitWithOne) {
    const std::string folder = FreshFolder();
    // The upper limit of --max-regions is tested one past its end, 1000001. For page.tif.bak the
    // last extension decides. c.jp2 is not created, yet status 1 is expected and not the 2 of a
    // missing input, so its output name has to be judged first.
    const UsageCase cases[] = {
        {{}, "no input given"},
        {{"--frobnicate", "a.png"}, "unknown option --frobnicate"},
        {{"a.png", "-o"}, "-o needs a path"},
        {{"a.png", "-j", "0"}, "-j takes a number from 1 to 64"},
        {{"a.png", "-j", "three"}, "-j takes a number"},
        {{"a.png", "--max-regions", "-1"}, "--max-regions takes a number from 0"},
        {{"a.png", "--max-regions", "1000001"}, "--max-regions takes a number from 0"},
        // Names the tool cannot write are refused before any file is read.
        {{"a.png", "-o", "page.xyz"}, "cannot write .xyz files (page.xyz); the output formats are tif"},
        {{"a.png", "-o", "page.tif.bak"}, "cannot write .bak files"},
        {{"a.png", "--overlay", "check.pbm"}, "PBM holds black and white only"},
        {{"a.png", "c.jp2", "-o", "out"}, "cannot write .jp2 files (out/c.jp2)"},
        {{"-", "-o", "-", "--format", "xyz"}, "--format takes one of tif, tiff, pdf"},
        {{"a.png", "-o", "page.png", "--format", "pdf"}, "--format names the format of -o -"},
        // Standard input and output.
        {{"-", "a.png"}, "- (standard input) must be the only input"},
        {{"-", "--in-place"}, "--in-place cannot rewrite standard input"},
        {{"a.png", "-o", "-", "--overlay", "-"}, "would both write standard output"},
        {{"a.png", "b.png", "-o", "-"}, "-o and --overlay name folders, not -"},
    };
    // These inputs exist and are valid, so the cases that name only them cannot fail for want of a
    // readable file.
    WriteFileBytes(folder + "/a.png", PngOf(200, 190));
    WriteFileBytes(folder + "/b.png", PngOf(210, 190));
    for (const UsageCase &c : cases) {
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    // Nothing was written, and no folder made.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"a.png", "b.png"}));
    // Two inputs of one name would write one output file.
    std::filesystem::create_directories(folder + "/x");
    std::filesystem::create_directories(folder + "/y");
    WriteFileBytes(folder + "/x/p.png", PngOf(200, 190));
    WriteFileBytes(folder + "/y/p.png", PngOf(200, 190));
    // With two inputs -o names a folder, and each output takes the file name of its input without
    // the folder, so both would become out/p.png.
    const ToolRun clash = RunTool(folder, {"x/p.png", "y/p.png", "-o", "out"});
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.err.find("would both write out/p.png"), std::string::npos) << clash.err;
    EXPECT_FALSE(FileExists(folder + "/out")) << "a refused batch made its output folder";
}

TEST(ToolUsage, HelpListsEveryExitStatusAndVersion) {
    const std::string folder = FreshFolder();
    const ToolRun help = RunTool(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the start of each line is matched, leaving the rest of the wording free. The signal
    // statuses are 128 plus the signal number: SIGHUP is 1, SIGINT 2 and SIGTERM 15.
    for (const char *line : {"  0  every page", "  1  bad command line", "  2  an input cannot",
                             "  3  an input is not an image", "  4  an input has an unsupported",
                             "  5  an input is too large", "  6  an output, overlay or the report",
                             "  7  an output would replace", "  8  out of memory",
                             "  129  interrupted by SIGHUP", "  130  interrupted by SIGINT",
                             "  143  interrupted by SIGTERM"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    const ToolRun version = RunTool(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(version.out.rfind("reverse-video ", 0), 0u) << version.out;
}

// --max-regions bounds the blocks rewritten per page.
TEST(ToolUsage, MaxRegionsBoundsTheBlocks) {
    const std::string folder = FreshFolder();
    // Standard output is compared whole, so a second block would add a line and fail the test.
    const ToolRun one = RunTool(folder, {ExamplesFolder() + "/sample.pbm", "--max-regions", "1"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "20 20 980 110\n");
    // Zero is a valid limit, not a usage error: the run succeeds and lists no blocks.
    const ToolRun none = RunTool(folder, {ExamplesFolder() + "/sample.pbm", "--max-regions", "0"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

}  // namespace
