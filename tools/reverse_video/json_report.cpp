// SPDX-License-Identifier: BSD-2-Clause
// json_report.cpp - JSON output.
#include "json_report.h"

#include <cstdio>

namespace reverse_video {

// Builds the JSON text of one file's report by hand, without a JSON library. FormatJsonObjects
// passes the file name, and the message of a failed file, through JsonString; its other values are
// numbers and need no escaping. The objects come back without separators or array brackets, so the
// caller must add both.
std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed, and the bytes of a UTF-8 letter would then be negative and
        // pass for control characters; as unsigned they are 0x80 or more and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned int>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::vector<std::string> FormatJsonObjects(const FileReport &report) {
    std::vector<std::string> objects;
    const std::string file = JsonString(report.input);
    if (report.status != ExitStatus::Ok) {
        objects.push_back("{\"file\": " + file + ", \"error\": " + JsonString(report.message) +
                          ", \"status\": " + std::to_string(ToInt(report.status)) + "}");
        return objects;
    }
    // A successful report without pages gives an empty vector.
    for (const PageReport &page : report.pages) {
        std::string object = "{\"file\": " + file + ", \"page\": " + std::to_string(page.page) +
                             ", \"width\": " + std::to_string(page.width) +
                             ", \"height\": " + std::to_string(page.height) + ", \"blocks\": [";
        for (std::size_t i = 0; i < page.blocks.size(); ++i) {
            const RegionRect &b = page.blocks[i];
            object += (i == 0 ? "" : ", ");
            object += "{\"left\": " + std::to_string(b.left) + ", \"top\": " + std::to_string(b.top) +
                      ", \"right\": " + std::to_string(b.right) +
                      ", \"bottom\": " + std::to_string(b.bottom) + "}";
        }
        char milliseconds[32];
        std::snprintf(milliseconds, sizeof milliseconds, "%.3f", page.milliseconds);
        object += "], \"result\": " + std::to_string(page.result) +
                  ", \"milliseconds\": " + milliseconds + "}";
        objects.push_back(object);
    }
    return objects;
}

}  // namespace reverse_video
