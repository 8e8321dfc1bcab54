// SPDX-License-Identifier: BSD-2-Clause
// options.cpp - argument parsing and the help text.
#include "options.h"

#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace reverse_video {

namespace {

// Parses a whole decimal number within [low, high].
bool ParseNumber(const char *text, long low, long high, long &value) {
    // Without this test an empty argument would pass as 0: strtol converts nothing, leaves end at
    // the terminating zero and sets no error that must be relied on.
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char *end = nullptr;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call would make a good number look bad.
    errno = 0;
    value = std::strtol(text, &end, 10);
    // The test of *end refuses trailing text: "12x" stops at the x, and "abc" stops at its first
    // letter. The bounds are inclusive. value is overwritten even when the result is false, so
    // callers must use it only after true.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

// The raw string is split in two so that the extension list comes from the table the writer uses.
// The limits, defaults and exit statuses are plain text here: a change to kLargestMaxRegions,
// kDefaultMaxRegions, kMostWorkers or ExitStatus must be made in this text as well.
std::string UsageText() {
    return R"(usage: reverse-video [OPTIONS] INPUT...

Finds the reverse-video blocks (light lettering on a dark ground) of each
page and rewrites them as dark on light, printing each block rewritten as
"left top right bottom" (right and bottom exclusive).

INPUT is an image file (PBM/PGM/PPM, PNG, TIFF including G4 and multi-page,
BMP, JPEG, or anything else Leptonica reads), a folder, whose image files
are all processed, or - for standard input. A page that is not 1 bit per
pixel is binarised first with a global Otsu threshold, and a note on
standard error says so. PDF is an output format only.

Options:
  -o, --output PATH    write the corrected page(s) to PATH, in the format its
                       extension names, else in the input's format. With
                       several inputs or a folder, PATH is a folder (made if
                       missing) and each output keeps its input's file name.
                       - writes standard output, and the report goes to
                       standard error. Without -o (or --in-place) nothing is
                       written.
      --format EXT     the format of -o - (default: the input's), named by
                       its extension.
      --in-place       allow the output to replace the input; without -o,
                       each input is rewritten in place.
      --overlay PATH   write a colour picture of the original page with each
                       block outlined and numbered (a folder with several
                       inputs: NAME-overlay.png in it; - for standard output).
      --json           print a JSON array, one object per page: file, page,
                       width, height, blocks, result, milliseconds.
      --max-regions N  rewrite at most N blocks per page (0 to 1000000,
                       default 64).
  -j, --jobs N         work on N files at once (1 to 64, default 1).
  -h, --help           print this text.
      --version        print the version.

Output formats, by extension:
  )" + WritableExtensions() + R"(
TIFF and PDF hold several pages; a bitonal page is written with CCITT G4
compression in both, and a PDF page at the input's resolution (300 dpi
where it states none).

Files are written through a temporary file and a rename, so an output is
either complete or untouched. One bad file does not stop a batch. SIGINT,
SIGTERM or SIGHUP stops the run after the files in progress, a second one
at once; no temporary file is left.

Exit status (with several inputs, that of the first one that failed):
  0  every page corrected (and written)
  1  bad command line
  2  an input cannot be opened or read
  3  an input is not an image, or is truncated or corrupt
  4  an input has an unsupported pixel depth
  5  an input is too large (over 1000000 pixels a side or 2^29 pixels)
  6  an output, overlay or the report cannot be written
  7  an output would replace its input and --in-place is absent
  8  out of memory
  129  interrupted by SIGHUP
  130  interrupted by SIGINT
  143  interrupted by SIGTERM
)";
}

// Makes one pass from left to right and stops at the first error, leaving options partly filled.
// Inputs and options may be mixed; a repeated option keeps its last value, while inputs add up in
// the order given.
bool ParseArguments(int argc, char **argv, ToolOptions &options, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Looks one argument ahead without consuming it; null after the last one. needValue steps
        // over it, and only for options that take a value.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&](const char *what) {
            if (value == nullptr) {
                error = argument + " needs " + what;
                return false;
            }
            // i moves on but value still points at the argument just consumed, so the branches can
            // read it after the call. A value is taken whatever it looks like, which is what lets
            // "-o -" name standard output.
            ++i;
            return true;
        };
        long number = 0;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--in-place") {
            options.inPlace = true;
        } else if (argument == "-o" || argument == "--output") {
            if (!needValue("a path")) return false;
            options.output = value;
        } else if (argument == "--overlay") {
            if (!needValue("a path")) return false;
            options.overlay = value;
        } else if (argument == "--format") {
            if (!needValue("an extension")) return false;
            // Serves only to check the name; the text itself is stored. The table holds names
            // without a dot, so "png" is accepted and ".png" is not.
            OutputFormat format = OutputFormat::FollowInput;
            if (!FormatOfExtension(value, format)) {
                error = std::string("--format takes one of ") + WritableExtensions();
                return false;
            }
            options.format = value;
        } else if (argument == "--max-regions") {
            if (!needValue("a number")) return false;
            if (!ParseNumber(value, 0, kLargestMaxRegions, number)) {
                error = "--max-regions takes a number from 0 to " + std::to_string(kLargestMaxRegions);
                return false;
            }
            // The cast cannot lose anything, as ParseNumber has already held the number to 0 to
            // 1000000.
            options.maxRegions = static_cast<std::int32_t>(number);
        } else if (argument == "-j" || argument == "--jobs") {
            if (!needValue("a number")) return false;
            if (!ParseNumber(value, 1, kMostWorkers, number)) {
                error = argument + " takes a number from 1 to " + std::to_string(kMostWorkers);
                return false;
            }
            options.workers = static_cast<int>(number);
        } else if (argument == "--") {
            // Everything after "--" is an input, even a name that begins with a dash. The inner
            // loop uses up the arguments, so the outer one ends too.
            for (++i; i < argc; ++i) options.inputs.emplace_back(argv[i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // "-" alone is standard input, an input like any other.
            error = "unknown option " + argument;
            return false;
        } else {
            options.inputs.push_back(argument);
        }
    }
    // Tested after the whole line is read, so a bad option is still an error beside --help,
    // wherever it stands.
    if (options.help || options.version) {
        return true;
    }
    if (options.inputs.empty()) {
        error = "no input given";
        return false;
    }
    return true;
}

}  // namespace reverse_video
