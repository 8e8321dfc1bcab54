// SPDX-License-Identifier: BSD-2-Clause
// reverse-video end to end: the pages it writes equal a direct library
// call, in every format it is asked for; multi-page TIFF; batches.
#include "tool_harness.h"

#include "leptonica_handles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using namespace tool_tests;
using reverse_video::PackedPage;
using reverse_video::PixHandle;

// The bundled sample: the same blocks as ever, and the raster of the
// written PBM is byte for byte what ReverseVideo makes of the file's rows.
TEST(ToolSample, PbmEqualsDirectLibraryCall) {
    const std::string folder = FreshFolder();
    const std::string input = ExamplesFolder() + "/sample.pbm";
    // The page goes to a file here, so standard output carries the block list alone and can be
    // compared whole.
    const ToolRun run = RunTool(folder, {input, "-o", "out.pbm"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each line is left, top, right, bottom of one block. These are fixed numbers on purpose: the
    // comparison with the library further down would still pass if tool and library changed
    // together.
    EXPECT_EQ(run.out, "20 20 980 110\n760 130 960 660\n40 210 700 270\n");

    // The file's rows as they are, without Leptonica: "P4\n1000 700\n" and
    // 125 bytes a row.
    const std::string file = ReadFileBytes(input);
    // This is 12 bytes. Pinning the exact header is what allows header.size() to serve as the
    // start of the raster; a sample saved with a comment or other spacing would shift every row.
    const std::string header = "P4\n1000 700\n";
    ASSERT_EQ(file.compare(0, header.size(), header), 0);
    PackedPage page;
    page.width = 1000;
    page.height = 700;
    // 1000 pixels at 8 to the byte fill 125 bytes exactly, so these rows have no padding bits.
    page.rowBytes = 125;
    page.pixels.assign(file.begin() + static_cast<long>(header.size()), file.end());
    // 87500 bytes. Checked before the row pointers are made, so that each of the 700 points inside
    // the buffer.
    ASSERT_EQ(page.pixels.size(), 125u * 700u);
    // The rows point into page.pixels itself, so that buffer must be complete by now and must not
    // grow or be reassigned while the page is in use.
    for (std::size_t y = 0; y < 700; ++y) page.rows.push_back(page.pixels.data() + y * 125);
    const Corrected expected = CorrectDirectly(page);
    EXPECT_EQ(BlockLines(expected.blocks), run.out);

    const std::string written = ReadFileBytes(folder + "/out.pbm");
    // Guards the subtraction below: with a shorter file the unsigned difference would wrap round
    // and substr would throw instead of the test failing cleanly.
    ASSERT_GE(written.size(), expected.page.pixels.size());
    // The raster is taken from the end of the file, so the test does not depend on how long a
    // header the tool's writer produces.
    const std::string raster = written.substr(written.size() - expected.page.pixels.size());
    // The cast matters where char is signed: a byte 0xFF would otherwise compare as -1 against 255
    // and never match.
    EXPECT_TRUE(std::equal(raster.begin(), raster.end(), expected.page.pixels.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        << "the written raster differs from the library's page";
    // The comparison above ignores the header, so the size it states is checked separately.
    EXPECT_NE(written.find("1000 700\n"), std::string::npos);
}

// Input and output formats are separate fields because they can differ under one extension: a
// ZIP-compressed TIFF is expected back as G4.
struct FormatCase {
    const char *extension;
    l_int32 writeFormat;     // how the test writes the input
    l_int32 expectedFormat;  // what the tool must write back
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase; without it a failing case would be shown as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *out) {
    *out << c.extension << " " << c.width << " x " << c.height;
}

// The parameterised tests run under the name OddWidths/ToolFormats, while the plain TEST below
// runs as ToolFormats, so a filter of ToolFormats.* selects only the latter.
class ToolFormats : public testing::TestWithParam<FormatCase> {};

// A page written in a format, corrected by the tool into the same format,
// read back: the pixels equal a direct call and the blocks are printed.
TEST_P(ToolFormats, RoundTripEqualsDirectCall) {
    const FormatCase &c = GetParam();
    const std::string folder = FreshFolder();
    PixHandle pix(DrawTestPage(c.width, c.height, static_cast<unsigned int>(c.width)));
    const std::string input = std::string("in.") + c.extension;
    const std::string output = std::string("out.") + c.extension;
    // The format is passed explicitly because the extension tif stands for both G4 and ZIP in the
    // table.
    ASSERT_EQ(pixWrite((folder + "/" + input).c_str(), pix.get(), c.writeFormat), 0);
    const Corrected expected = CorrectDirectly(PackedOf(pix.get()));
    // On a page without blocks there may be nothing to correct, and a tool that merely copied its
    // input could pass.
    ASSERT_FALSE(expected.blocks.empty()) << "the test page needs a block";

    const ToolRun run = RunTool(folder, {input, "-o", output});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, BlockLines(expected.blocks));
    // Pixels are compared after decoding, since encoded bytes say nothing useful about equality
    // across these formats.
    const PackedPage written = ReadPackedPage(folder + "/" + output);
    EXPECT_TRUE(SamePixels(written, expected.page));
    l_int32 format = IFF_UNKNOWN;
    // The content is examined, not the name. If detection fails, format stays IFF_UNKNOWN and the
    // check below fails.
    findFileFormat((folder + "/" + output).c_str(), &format);
    EXPECT_EQ(format, c.expectedFormat);
}

// No width is a multiple of 8, so the last byte of each row is only partly used: 331 is 41 bytes
// and 3 pixels, 1001 is 125 bytes and 1 pixel. New rows should keep that property.
INSTANTIATE_TEST_SUITE_P(
    OddWidths, ToolFormats,
    testing::Values(FormatCase{"png", IFF_PNG, IFF_PNG, 331, 213},
                    FormatCase{"png", IFF_PNG, IFF_PNG, 1001, 257},
                    FormatCase{"tif", IFF_TIFF_G4, IFF_TIFF_G4, 331, 213},
                    FormatCase{"tif", IFF_TIFF_G4, IFF_TIFF_G4, 1001, 257},
                    FormatCase{"tif", IFF_TIFF_ZIP, IFF_TIFF_G4, 517, 300},
                    FormatCase{"pbm", IFF_PNM, IFF_PNM, 333, 211},
                    FormatCase{"bmp", IFF_BMP, IFF_BMP, 333, 211}),
    [](const testing::TestParamInfo<FormatCase> &param) {
        // GoogleTest wants unique names of letters, digits and underscores. Two rows that differ
        // only in height would collide here.
        return std::string(param.param.extension) + "_" + std::to_string(param.param.writeFormat) +
               "_" + std::to_string(param.param.width);
    });

// The output's extension chooses its format: PNG in, G4 TIFF out.
TEST(ToolFormats, ExtensionChoosesOutputFormat) {
    const std::string folder = FreshFolder();
    PixHandle pix(DrawTestPage(409, 230, 5));
    ASSERT_EQ(pixWrite((folder + "/in.png").c_str(), pix.get(), IFF_PNG), 0);
    // This also covers the longer spelling tiff; the table above uses only tif.
    const ToolRun run = RunTool(folder, {"in.png", "-o", "out.tiff"});
    ASSERT_EQ(run.status, 0) << run.err;
    l_int32 format = IFF_UNKNOWN;
    findFileFormat((folder + "/out.tiff").c_str(), &format);
    EXPECT_EQ(format, IFF_TIFF_G4);
    EXPECT_TRUE(SamePixels(ReadPackedPage(folder + "/out.tiff"),
                           CorrectDirectly(PackedOf(pix.get())).page));
}

// Every page of a multi-page TIFF is corrected and written, in order.
TEST(ToolMultiPage, EveryPageCorrected) {
    const std::string folder = FreshFolder();
    // Three different sizes, so that a swapped or repeated page shows up as a mismatch and not
    // only as different pixels.
    const int widths[] = {331, 1001, 97};
    const int heights[] = {213, 257, 190};
    Pixa *pages = pixaCreate(3);
    std::vector<Corrected> expected;
    for (int i = 0; i < 3; ++i) {
        Pix *page = DrawTestPage(widths[i], heights[i], 40u + static_cast<unsigned int>(i));
        expected.push_back(CorrectDirectly(PackedOf(page)));
        // L_INSERT hands the page over to the array, which frees it in pixaDestroy; the expected
        // result is therefore computed first and the page is not destroyed here.
        pixaAddPix(pages, page, L_INSERT);
    }
    ASSERT_EQ(pixaWriteMultipageTiff((folder + "/in.tif").c_str(), pages), 0);
    pixaDestroy(&pages);

    const ToolRun run = RunTool(folder, {"in.tif", "-o", "out.tif"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        // A multi-page input gets a heading per page, such as "in.tif page 2: 1 block", which the
        // single-page runs above do not print. The singular is for exactly one block; zero takes
        // the plural.
        lines += "in.tif page " + std::to_string(i + 1) + ": " +
                 std::to_string(expected[static_cast<std::size_t>(i)].blocks.size()) +
                 (expected[static_cast<std::size_t>(i)].blocks.size() == 1 ? " block\n" : " blocks\n");
        lines += BlockLines(expected[static_cast<std::size_t>(i)].blocks);
        // The page index counts from 0 here, while the report and the failure message count from
        // 1.
        EXPECT_TRUE(SamePixels(ReadPackedPage(folder + "/out.tif", i),
                               expected[static_cast<std::size_t>(i)].page))
            << "page " << i + 1;
    }
    EXPECT_EQ(run.out, lines);
    // The loop reads just the first three pages, so a surplus fourth would go unnoticed without
    // this count.
    FILE *tiff = std::fopen((folder + "/out.tif").c_str(), "rb");
    ASSERT_NE(tiff, nullptr);
    l_int32 count = 0;
    tiffGetCount(tiff, &count);
    std::fclose(tiff);
    EXPECT_EQ(count, 3);
}

// The bundled two-page sample: sample.pbm's blocks, then ocr_page's.
TEST(ToolMultiPage, BundledTwoPageSample) {
    const std::string folder = FreshFolder();
    const ToolRun run = RunTool(folder, {ExamplesFolder() + "/two_pages.tif", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The match stops at the result field because the time that follows it varies from run to run.
    EXPECT_NE(run.out.find("\"page\": 1, \"width\": 1000, \"height\": 700, \"blocks\": "
                           "[{\"left\": 20, \"top\": 20, \"right\": 980, \"bottom\": 110}, "
                           "{\"left\": 760, \"top\": 130, \"right\": 960, \"bottom\": 660}, "
                           "{\"left\": 40, \"top\": 210, \"right\": 700, \"bottom\": 270}], "
                           "\"result\": 0"),
              std::string::npos)
        << run.out;
    // The closing bracket is part of the match, so a second block on this page would fail the
    // test.
    EXPECT_NE(run.out.find("\"page\": 2, \"width\": 1100, \"height\": 700, \"blocks\": "
                           "[{\"left\": 40, \"top\": 40, \"right\": 1060, \"bottom\": 230}]"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{}) << "nothing written without -o";
}

// JSON: one object per page with every field, in an array.
TEST(ToolJson, FieldsOfEachPage) {
    const std::string folder = FreshFolder();
    const ToolRun run = RunTool(folder, {ExamplesFolder() + "/sample.pbm", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The folder before sample.pbm may be anything and the time is matched by shape alone, with
    // three decimals. As regex_match must consume the whole output, an added, renamed or reordered
    // field fails here.
    const std::regex object(
        R"(^\[\n  \{"file": "[^"]*/sample\.pbm", "page": 1, "width": 1000, "height": 700, )"
        R"("blocks": \[\{"left": 20, "top": 20, "right": 980, "bottom": 110\}, )"
        R"(\{"left": 760, "top": 130, "right": 960, "bottom": 660\}, )"
        R"(\{"left": 40, "top": 210, "right": 700, "bottom": 270\}\], )"
        R"("result": 0, "milliseconds": [0-9]+\.[0-9]{3}\}\n\]\n$)");
    EXPECT_TRUE(std::regex_match(run.out, object)) << run.out;
}

// A failed file is an object with its error and exit status; names are
// escaped as JSON strings.
TEST(ToolJson, FailuresAndEscapedNames) {
    const std::string folder = FreshFolder();
    // The content is a good page, so only the quotes in the name are unusual and the first object
    // is a success.
    WriteFileBytes(folder + "/say \"hi\".pbm", ReadFileBytes(ExamplesFolder() + "/sample.pbm"));
    const ToolRun run = RunTool(folder, {"say \"hi\".pbm", "missing.png", "--json"});
    // The process exits with the status that the failed file's object reports, although the other
    // input succeeded.
    EXPECT_EQ(run.status, 2) << run.err;
    // rfind with position 0 can match only at the start, which makes this a "starts with" check.
    EXPECT_EQ(run.out.rfind("[\n  {\"file\": \"say \\\"hi\\\".pbm\", \"page\": 1, ", 0), 0u) << run.out;
    // The leading comma and the closing bracket show that the failure is a later element of the
    // same array and that the array is still closed after it.
    EXPECT_NE(run.out.find(",\n  {\"file\": \"missing.png\", \"error\": \"cannot open: No such file "
                           "or directory\", \"status\": 2}\n]\n"),
              std::string::npos)
        << run.out;
}

// A grey page is binarised (and says so), then corrected.
TEST(ToolGrey, BinarisedThenCorrected) {
    const std::string folder = FreshFolder();
    const ToolRun run = RunTool(folder, {ExamplesFolder() + "/grey_page.png", "-o", "out.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The notice belongs on standard error, so that standard output below holds nothing but block
    // lines.
    EXPECT_NE(run.err.find("8 bits per pixel, binarised with a global Otsu threshold"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "30 30 770 140\n560 170 770 470\n");
    PixHandle written(pixRead((folder + "/out.png").c_str()));
    ASSERT_NE(written, nullptr);
    // PNG could also hold the page at 8 bits, so the depth is checked to see that the result was
    // written as bilevel.
    EXPECT_EQ(pixGetDepth(written.get()), 1);
}

// The overlay is the original page in colour with each block outlined.
TEST(ToolOverlay, OutlinesEveryBlock) {
    const std::string folder = FreshFolder();
    const ToolRun run = RunTool(folder, {ExamplesFolder() + "/sample.pbm", "--overlay", "o.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    PixHandle overlay(pixRead((folder + "/o.png").c_str()));
    ASSERT_NE(overlay, nullptr);
    // pixGetRGBPixel works on 32-bit images only, so the depth has to be settled before any colour
    // is read.
    ASSERT_EQ(pixGetDepth(overlay.get()), 32);
    ASSERT_EQ(pixGetWidth(overlay.get()), 1000);
    ASSERT_EQ(pixGetHeight(overlay.get()), 700);
    auto colourAt = [&](int x, int y) {
        l_int32 r = 0, g = 0, b = 0;
        pixGetRGBPixel(overlay.get(), x, y, &r, &g, &b);
        return std::vector<l_int32>{r, g, b};
    };
    // Equal red, green and blue count as grey, which includes black and white; an outline is
    // recognised by any difference between them, whatever its colour.
    auto isGrey = [](const std::vector<l_int32> &c) { return c[0] == c[1] && c[1] == c[2]; };
    // Middle of each block's four edges: coloured.
    for (const RegionRect b : {RegionRect{20, 20, 980, 110}, RegionRect{760, 130, 960, 660},
                               RegionRect{40, 210, 700, 270}}) {
        // For the first block, 20 20 980 110, the middle is (500, 65). Right and bottom lie one
        // past the block, so its last column is 979 and its last row 109; hence the - 1 in the
        // probes below.
        const int midX = (b.left + b.right) / 2;
        const int midY = (b.top + b.bottom) / 2;
        EXPECT_FALSE(isGrey(colourAt(midX, b.top))) << b.left << " " << b.top;
        EXPECT_FALSE(isGrey(colourAt(midX, b.bottom - 1)));
        EXPECT_FALSE(isGrey(colourAt(b.left, midY)));
        EXPECT_FALSE(isGrey(colourAt(b.right - 1, midY)));
    }
    // The decoys and the paper stay as they were: black and white.
    EXPECT_EQ(colourAt(150, 600), (std::vector<l_int32>{0, 0, 0}));
    // Both probes lie outside all three blocks: (5, 5) is in the page's corner, and (150, 600) is
    // below the third block and left of the second.
    EXPECT_EQ(colourAt(5, 5), (std::vector<l_int32>{255, 255, 255}));
}

// Several inputs on three workers give the same outputs, report and
// order as one at a time.
TEST(ToolBatch, WorkersEqualOneByOne) {
    const std::string folder = FreshFolder();
    const std::string inputs = folder + "/inputs";
    std::filesystem::create_directories(inputs);
    const char *extensions[] = {"png", "tif", "pbm", "png", "tif", "bmp", "png"};
    for (int i = 0; i < 7; ++i) {
        // Sizes run from 300 x 200 to 522 x 266, all different, so outputs mixed up between
        // workers cannot look alike.
        PixHandle pix(DrawTestPage(300 + 37 * i, 200 + 11 * i, 70u + static_cast<unsigned int>(i)));
        const std::string name = inputs + "/page" + std::to_string(i) + "." + extensions[i];
        // This picks i = 1 and 4, exactly the tif entries of the array above; the two must be
        // changed together. The others take their format from the extension.
        const l_int32 format = i % 3 == 1 ? IFF_TIFF_G4 : IFF_DEFAULT;
        ASSERT_EQ(format == IFF_DEFAULT ? pixWriteImpliedFormat(name.c_str(), pix.get(), 0, 0)
                                        : pixWrite(name.c_str(), pix.get(), format),
                  0);
    }
    const ToolRun batch = RunTool(folder, {"inputs", "-o", "parallel", "-j", "3"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const ToolRun serial = RunTool(folder, {"inputs", "-o", "serial", "-j", "1"});
    ASSERT_EQ(serial.status, 0) << serial.err;
    // Only the reports on standard output are compared; the summary on standard error is checked
    // by the fragments below.
    EXPECT_EQ(batch.out, serial.out);
    EXPECT_NE(batch.err.find("7 files, 7 pages"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("0 failures"), std::string::npos) << batch.err;

    const std::vector<std::string> names = FolderEntries(inputs);
    ASSERT_EQ(FolderEntries(folder + "/parallel"), names);
    for (const std::string &name : names) {
        // With one input file -o names a file, whereas with the folder above it named a folder.
        // The prefix keeps these outputs apart from each other's inputs.
        const ToolRun single = RunTool(folder, {"inputs/" + name, "-o", "single-" + name});
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(ReadFileBytes(folder + "/parallel/" + name), ReadFileBytes(folder + "/single-" + name))
            << name;
        // The batch lists the file's blocks under a line naming it.
        const std::size_t heading = batch.out.find("inputs/" + name + ": ");
        // Has to stop the test on failure, because the position is used as the start of the next
        // search.
        ASSERT_NE(heading, std::string::npos) << name;
        const std::size_t blocks = batch.out.find('\n', heading) + 1;
        // The single run prints no heading, so its whole output must follow the heading in the
        // batch. For a page without blocks that output is empty and this comparison holds
        // trivially.
        EXPECT_EQ(batch.out.compare(blocks, single.out.size(), single.out), 0) << name;
    }
}

// One bad file does not stop a batch: the others are written, the bad one
// is named with its reason, and the exit status is its failure's.
TEST(ToolBatch, BadFileDoesNotStopTheOthers) {
    const std::string folder = FreshFolder();
    // The same page is written on both sides of the bad inputs, so c.png shows that work goes on
    // after a failure.
    PixHandle pix(DrawTestPage(301, 203, 9));
    ASSERT_EQ(pixWrite((folder + "/a.png").c_str(), pix.get(), IFF_PNG), 0);
    // The extension claims PNG, so the file has to be rejected for its content.
    WriteFileBytes(folder + "/b.png", "not an image at all");
    ASSERT_EQ(pixWrite((folder + "/c.png").c_str(), pix.get(), IFF_PNG), 0);
    const ToolRun run = RunTool(folder, {"a.png", "b.png", "missing.png", "c.png", "-o", "out", "-j", "2"});
    // The two failures have different statuses: 3 for the unreadable b.png and 2 for the missing
    // file. The expected 3 follows the order of the arguments, not whichever worker finishes
    // first.
    EXPECT_EQ(run.status, 3) << "the first failure's status";
    EXPECT_NE(run.err.find("b.png: not a readable image"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.png: cannot open"), std::string::npos) << run.err;
    // Failed inputs count as files but add no pages: four files, two of them with one page each.
    EXPECT_NE(run.err.find("4 files, 2 pages"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 failures"), std::string::npos) << run.err;
    // Neither failure may leave a file behind, not even an empty one.
    EXPECT_EQ(FolderEntries(folder + "/out"), (std::vector<std::string>{"a.png", "c.png"}));
}

// --in-place rewrites the input itself.
TEST(ToolInPlace, RewritesTheInput) {
    const std::string folder = FreshFolder();
    PixHandle pix(DrawTestPage(301, 203, 11));
    ASSERT_EQ(pixWrite((folder + "/page.tif").c_str(), pix.get(), IFF_TIFF_G4), 0);
    const ToolRun run = RunTool(folder, {"page.tif", "--in-place"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The expected page comes from the copy still in memory, since the file no longer holds the
    // original.
    EXPECT_TRUE(SamePixels(ReadPackedPage(folder + "/page.tif"),
                           CorrectDirectly(PackedOf(pix.get())).page));
    // No temporary or backup file may remain beside the rewritten input.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.tif"});
}

}  // namespace
