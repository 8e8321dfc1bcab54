// SPDX-License-Identifier: BSD-2-Clause
// reverse-video's PDF output, read back with poppler's tools (pdfinfo,
// pdfimages, pdftoppm), and its pipes: - for standard input, -o - and
// --overlay - for standard output, --format, the report on standard error.
#include "tool_harness.h"

#include "leptonica_handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

using namespace tool_tests;
using reverse_video::PixHandle;

struct PdfPage {
    int width;
    int height;
    int resolution;  // stated in the input; 0 for none
};

struct PdfCase {
    const char *name;
    const char *input;  // file name, its extension choosing the format
    std::vector<PdfPage> pages;
};

void PrintTo(const PdfCase &c, std::ostream *out) { *out << c.name; }

class ToolPdf : public testing::TestWithParam<PdfCase> {};

// Every page is in the PDF in order, as a G4 image of the page's size at
// its resolution (300 ppi when it states none), on a page of the scan's
// size on paper: Leptonica's writer rounds that to whole points. Where it
// is whole already, the page drawn at its resolution is the corrected
// page pixel for pixel.
TEST_P(ToolPdf, PagesSizesResolutionsAndPixels) {
    const PdfCase &c = GetParam();
    const std::string folder = FreshFolder();
    Pixa *pages = pixaCreate(static_cast<l_int32>(c.pages.size()));
    std::vector<Corrected> expected;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        Pix *page = DrawTestPage(c.pages[i].width, c.pages[i].height, 200u + static_cast<unsigned int>(i));
        pixSetResolution(page, c.pages[i].resolution, c.pages[i].resolution);
        expected.push_back(CorrectDirectly(PackedOf(page)));
        pixaAddPix(pages, page, L_INSERT);
    }
    const std::string input = folder + "/" + c.input;
    if (c.pages.size() > 1) {
        ASSERT_EQ(pixaWriteMultipageTiff(input.c_str(), pages), 0);
    } else {
        const PixHandle page(pixaGetPix(pages, 0, L_CLONE));
        ASSERT_EQ(pixWriteImpliedFormat(input.c_str(), page.get(), 0, 0), 0);
    }
    pixaDestroy(&pages);

    const ToolRun run = RunTool(folder, {c.input, "-o", "out.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string info = CommandOutput(folder, "pdfinfo -f 1 -l 99 out.pdf");
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages.size()) + "\n"), std::string::npos)
        << info;
    const std::string images = CommandOutput(folder, "pdfimages -list out.pdf");
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        const PdfPage &page = c.pages[i];
        const int resolution = page.resolution > 0 ? page.resolution : 300;
        // "Page    1 size:  240 x 168 pts": the pixels at the resolution, in
        // points, to the nearest whole one.
        const double widthPoints = page.width * 72.0 / resolution;
        const double heightPoints = page.height * 72.0 / resolution;
        const std::regex size("Page +" + std::to_string(i + 1) + " size: +" +
                              std::to_string(std::lround(widthPoints)) + " x " +
                              std::to_string(std::lround(heightPoints)) + " pts");
        EXPECT_TRUE(std::regex_search(info, size)) << "page " << i + 1 << " in\n" << info;
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
        const std::regex line("(^|\n) +" + std::to_string(i + 1) + " +[0-9]+ +[a-z]+ +" +
                              std::to_string(page.width) + " +" + std::to_string(page.height) +
                              " +[-a-z]+ +1 +1 +ccitt +[a-z]+ +[0-9]+ +[0-9]+ +" +
                              std::to_string(resolution) + " +" + std::to_string(resolution) + " ");
        EXPECT_TRUE(std::regex_search(images, line)) << "page " << i + 1 << " in\n" << images;

        if (widthPoints != std::floor(widthPoints) || heightPoints != std::floor(heightPoints)) {
            continue;
        }
        const std::string number = std::to_string(i + 1);
        CommandOutput(folder, "pdftoppm -mono -r " + std::to_string(resolution) + " -f " + number +
                           " -l " + number + " -singlefile out.pdf drawn");
        EXPECT_TRUE(SamePixels(ReadPackedPage(folder + "/drawn.pbm"), expected[i].page))
            << "page " << i + 1 << " drawn is not the corrected page";
        std::filesystem::remove(folder + "/drawn.pbm");
    }
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{c.input, "out.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ToolPdf,
    testing::Values(PdfCase{"pbm_without_resolution", "in.pbm", {{1000, 700, 0}}},
                    PdfCase{"png_at_600_ppi", "in.png", {{1250, 875, 600}}},
                    PdfCase{"odd_size_rounded_to_points", "in.png", {{1001, 713, 300}}},
                    PdfCase{"tiff_pages_at_two_resolutions", "in.tif",
                            {{850, 1100, 100}, {1275, 1650, 150}, {625, 475, 0}}}),
    [](const testing::TestParamInfo<PdfCase> &param) { return std::string(param.param.name); });

// The extension alone chooses PDF, in any case, and a PDF holds an overlay
// too, in colour.
TEST(ToolPdfNames, UpperCaseAndOverlay) {
    const std::string folder = FreshFolder();
    const ToolRun run =
        RunTool(folder, {ExamplesFolder() + "/sample.pbm", "-o", "PAGE.PDF", "--overlay", "check.pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(folder + "/PAGE.PDF").rfind("%PDF-", 0), 0u);
    const std::string images = CommandOutput(folder, "pdfimages -list check.pdf");
    EXPECT_TRUE(std::regex_search(images, std::regex(" 1000 +700 +rgb +3 +8 ")) ) << images;
}

// The format a pipe's bytes are in.
l_int32 FormatOfBytes(const std::string &bytes) {
    l_int32 format = IFF_UNKNOWN;
    if (bytes.size() >= 12) {
        findFileFormatBuffer(reinterpret_cast<const l_uint8 *>(bytes.data()), &format);
    }
    return format;
}

// - reads standard input and -o - writes standard output; the report goes
// to standard error, and the page written is the one a file output gets.
TEST(ToolPipes, StandardInputToStandardOutput) {
    const std::string folder = FreshFolder();
    const std::string sample = ExamplesFolder() + "/sample.pbm";
    const std::string blocks = "20 20 980 110\n760 130 960 660\n40 210 700 270\n";
    const ToolRun file = RunTool(folder, {sample, "-o", "file.pbm"});
    ASSERT_EQ(file.status, 0) << file.err;

    const ToolRun piped = RunTool(folder, {"-", "-o", "-"}, sample);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == ReadFileBytes(folder + "/file.pbm")) << "the page on standard output differs";
    EXPECT_EQ(piped.err, blocks);

    const ToolRun json = RunTool(folder, {"-", "-o", "-", "--json"}, sample);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err.rfind("[\n  {\"file\": \"-\", \"page\": 1, \"width\": 1000, ", 0), 0u) << json.err;
    EXPECT_EQ(FormatOfBytes(json.out), IFF_PNM);

    // Without an image on standard output, the report stays there.
    const ToolRun report = RunTool(folder, {"-"}, sample);
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, blocks);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"file.pbm"});
}

struct PipeFormat {
    const char *format;  // --format, or "" for none
    const char *input;   // from the examples folder
    l_int32 expected;    // Leptonica's code of what comes out
};

// --format chooses the format of -o -; without it the input's is kept.
TEST(ToolPipes, FormatOfStandardOutput) {
    const std::string folder = FreshFolder();
    const PipeFormat cases[] = {{"tif", "sample.pbm", IFF_TIFF_G4},
                                {"PNG", "sample.pbm", IFF_PNG},
                                {"", "two_pages.tif", IFF_TIFF_G4},
                                {"pdf", "two_pages.tif", IFF_LPDF},
                                {"pgm", "sample.pbm", IFF_PNM}};
    for (const PipeFormat &c : cases) {
        std::vector<std::string> arguments{"-", "-o", "-"};
        if (*c.format != '\0') arguments.insert(arguments.end(), {"--format", c.format});
        const ToolRun run = RunTool(folder, arguments, ExamplesFolder() + "/" + c.input);
        ASSERT_EQ(run.status, 0) << c.format << ": " << run.err;
        if (c.expected == IFF_LPDF) {
            EXPECT_EQ(run.out.rfind("%PDF-", 0), 0u) << c.format;
            WriteFileBytes(folder + "/piped.pdf", run.out);
            EXPECT_NE(CommandOutput(folder, "pdfinfo piped.pdf").find("Pages:           2\n"), std::string::npos);
            std::filesystem::remove(folder + "/piped.pdf");
        } else {
            // Only a file's format test tells the TIFF's compression.
            WriteFileBytes(folder + "/piped", run.out);
            l_int32 format = IFF_UNKNOWN;
            findFileFormat((folder + "/piped").c_str(), &format);
            std::filesystem::remove(folder + "/piped");
            EXPECT_EQ(format, c.expected) << c.format << " " << c.input;
        }
    }
    // PGM is 8-bit grey, as its name says.
    const ToolRun grey = RunTool(folder, {"-", "-o", "-", "--format", "pgm"},
                                 ExamplesFolder() + "/sample.pbm");
    EXPECT_EQ(grey.out.rfind("P5\n", 0), 0u) << grey.out.substr(0, 16);

    // A two-page input to a one-page format fails with status 6 and writes
    // nothing.
    const ToolRun pages = RunTool(folder, {"-", "-o", "-", "--format", "png"},
                                  ExamplesFolder() + "/two_pages.tif");
    EXPECT_EQ(pages.status, 6) << pages.err;
    EXPECT_NE(pages.err.find("standard input: cannot write standard output: 2 pages need a TIFF or PDF"),
              std::string::npos)
        << pages.err;
    EXPECT_EQ(pages.out, "");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

// --overlay - writes the overlay in PNG to standard output, the corrected
// page going to its file, the report to standard error.
TEST(ToolPipes, OverlayToStandardOutput) {
    const std::string folder = FreshFolder();
    const ToolRun run = RunTool(folder, {ExamplesFolder() + "/sample.pbm", "--overlay", "-", "-o", "page.tif"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FormatOfBytes(run.out), IFF_PNG);
    EXPECT_EQ(run.err, "20 20 980 110\n760 130 960 660\n40 210 700 270\n");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page.tif"});
}

// An empty or damaged standard input has the statuses a file has.
TEST(ToolPipes, BadStandardInput) {
    const std::string folder = FreshFolder();
    WriteFileBytes(folder + "/text", "not an image at all\n");
    const ToolRun empty = RunTool(folder, {"-", "-o", "-"});
    EXPECT_EQ(empty.status, 3);
    EXPECT_NE(empty.err.find("standard input: empty file"), std::string::npos) << empty.err;
    const ToolRun text = RunTool(folder, {"-", "-o", "-"}, folder + "/text");
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.err.find("standard input: not a readable image"), std::string::npos) << text.err;
    EXPECT_EQ(text.out, "");
}

}  // namespace
