/*
 * Loads the GFM specification examples from the one `.txt.gz` file in a documentation folder,
 * decompresses it with zlib and cuts it into `GfmExample` records. Cutting is a line-by-line state
 * machine. A fence line followed by " example" opens a record. A line of just "." moves from the
 * Markdown input to the expected HTML. The bare fence closes the record. Each record takes the
 * text of the latest '#' heading seen outside examples, and arrow glyphs in its text become real
 * tabs. A missing directory, an unreadable file or a file with no examples ends in
 * `std::runtime_error`.
 */
#include "GfmExamples.h"

#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace Markdown::Testing {

namespace {

// The Debian package cmark-gfm installs its GFM examples in its documentation folder, the one
// compressed text file there.
constexpr const char* kPackageDocumentation = "/usr/share/doc/cmark-gfm";
constexpr std::string_view kFence = "````````````````````````````````";
constexpr std::string_view kTabArrow = "\xE2\x86\x92"; // U+2192

// The `error_code` overload keeps a missing directory from throwing: the loop then sees no entries
// and falls through to the throw below. The first matching entry wins, in whatever order the
// directory yields them. The size check needs at least one character before ".txt.gz", which is
// itself 7 characters.
std::string examplesPath() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kPackageDocumentation, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 7 && name.ends_with(".txt.gz"))
            return entry.path().string();
    }
    throw std::runtime_error(std::string("The GFM examples file is missing in ") + kPackageDocumentation +
                             " (install the Debian package cmark-gfm)");
}

// Reads 64 KiB at a time until `gzread` returns 0 (end) or a negative value (error). The error is
// remembered before `gzclose`, so the file is closed on both paths before anything is thrown.
std::string readGzipFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        throw std::runtime_error(std::string("The GFM examples file is missing: ") + path +
                                 " (install the Debian package cmark-gfm)");
    }
    std::string content;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(read));
    }
    const bool failed = read < 0;
    gzclose(file);
    if (failed) {
        throw std::runtime_error(std::string("The GFM examples file cannot be read: ") + path);
    }
    return content;
}

// Copies bytes through unchanged, except that each whole arrow sequence becomes one '\t'. For
// example "a→b" becomes "a\tb". A partial sequence at the end of the line is copied as it is.
std::string withTabs(std::string_view line) {
    std::string result;
    for (std::size_t i = 0; i < line.size();) {
        if (line.substr(i, kTabArrow.size()) == kTabArrow) {
            result.push_back('\t');
            i += kTabArrow.size();
        } else {
            result.push_back(line[i++]);
        }
    }
    return result;
}

} // namespace

std::string loadGfmExamplesText() {
    return readGzipFile(examplesPath());
}

// Example numbers are 1-based positions in the file. The first example found gets 1 and the tenth
// gets 10.
std::vector<GfmExample> loadGfmExamples() {
    const std::string content = loadGfmExamplesText();
    std::vector<GfmExample> examples;
    enum class Section { outside, markdown, html } section = Section::outside;
    std::string heading;
    std::size_t start = 0;
    while (start < content.size()) {
        // A last line without '\n' runs to the end of the text. `start` then passes
        // `content.size()` and the loop stops. A trailing '\n' yields no extra empty line.
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        switch (section) {
        case Section::outside:
            if (line.starts_with(kFence) && line.substr(kFence.size()).starts_with(" example")) {
                GfmExample& example = examples.emplace_back();
                example.number = static_cast<int>(examples.size());
                // Skips the fence and the 8 characters of " example", then leading spaces. A line
                // with "example table" after the fence gives extension "table", and a bare "
                // example" gives an empty extension.
                std::string_view rest = line.substr(kFence.size() + 8);
                while (rest.starts_with(' ')) {
                    rest.remove_prefix(1);
                }
                example.extension = std::string(rest);
                example.section = heading;
                section = Section::markdown;
            } else if (line.starts_with('#')) {
                const std::size_t space = line.find(' ');
                heading =
                    space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));
            }
            break;
        case Section::markdown:
            if (line == ".") {
                section = Section::html;
            } else {
                // Every line, blank ones included, gets its '\n' back, so any non-empty input ends
                // with a newline.
                examples.back().markdown += withTabs(line);
                examples.back().markdown += '\n';
            }
            break;
        case Section::html:
            // Only an exact fence closes the record. A longer or indented fence line is kept as
            // HTML.
            if (line == kFence) {
                section = Section::outside;
            } else {
                examples.back().html += withTabs(line);
                examples.back().html += '\n';
            }
            break;
        }
    }
    if (examples.empty()) {
        // `examplesPath` is searched again only to name the file in the message.
        throw std::runtime_error("No GFM examples found in " + examplesPath());
    }
    return examples;
}

} // namespace Markdown::Testing
