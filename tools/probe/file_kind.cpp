// SPDX-License-Identifier: MIT
#include "file_kind.hpp"

#include <algorithm>
#include <cctype>

#include "sao_layout.hpp"

namespace stars_probe {
namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) {
    // substr clamps to the length of the data, so input shorter than the prefix, even empty,
    // compares unequal instead of being read past its end.
    return bytes.substr(0, prefix.size()) == prefix;
}

// An HTML page: after a byte-order mark and white space, a doctype or an
// html tag, in any case.
bool is_html(std::string_view bytes) {
    // The mark has to go first, since its three bytes would otherwise stand before the tag and no
    // prefix below would match.
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::size_t start = 0;
    while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start]))) {
        ++start;
    }
    // Sixteen bytes cover the longest prefix compared below, the 14 characters of "<!doctype
    // html". On input that is all white space, start equals the size and the substring is empty.
    std::string opening(bytes.substr(start, 16));
    std::transform(opening.begin(), opening.end(), opening.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return starts_with(opening, "<!doctype html") || starts_with(opening, "<html") ||
           starts_with(opening, "<?xml") || starts_with(opening, "<head");
}

constexpr const char *install_takes =
    "stars-probe install takes the catalogue as published: plain, gzip-compressed, or with "
    "CR LF line ends";

} // namespace

std::optional<foreign_file> known_foreign_kind(std::string_view bytes) {
    if (starts_with(bytes, "\x1f\x8b")) {
        return foreign_file{"gzip-compressed data (a .gz download not yet decompressed)",
                            "stars-probe install FILE DIR decompresses it and installs the "
                            "catalogue as DIR/SAO"};
    }
    // The second signature is the end-of-directory record, with which an archive without entries
    // begins.
    if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06")) {
        return foreign_file{"a zip archive",
                            "unpack it (unzip), then stars-probe install the catalogue file "
                            "inside it"};
    }
    if (is_html(bytes)) {
        return foreign_file{"a web page (HTML), what a failed download saves",
                            "download the catalogue again (check its address), then "
                            "stars-probe install it"};
    }
    return std::nullopt;
}

foreign_file describe_foreign(std::string_view bytes) {
    // The known kinds go first: gzip and zip signatures hold control bytes, so the count below
    // would call them just binary data.
    if (std::optional<foreign_file> known = known_foreign_kind(bytes)) {
        return *known;
    }
    std::string_view head = bytes.substr(0, 4096);
    std::size_t controls =
        static_cast<std::size_t>(std::count_if(head.begin(), head.end(), [](unsigned char c) {
            // Taken as unsigned, bytes from 0x80 up are not below 0x20, so accented text does not
            // count as binary.
            return c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t');
        }));
    if (controls > 0) {
        return {"binary data, not text lines", install_takes};
    }
    std::size_t line_feed = head.find('\n');
    // Empty input ends here too, with no control bytes and no line feed, and is described by its
    // first 0 bytes.
    if (line_feed == std::string_view::npos) {
        return {"text without a line end in column 205 or anywhere in its first " +
                    std::to_string(head.size()) + " bytes",
                install_takes};
    }
    // Only the first line is measured, without its line end: a line feed at index 80 after a
    // carriage return gives 79 columns. The test for line_feed > 0 keeps the index from wrapping
    // when the text opens with a line feed.
    std::size_t columns = line_feed > 0 && head[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
    return {"text lines of " + std::to_string(columns) + " columns, not the catalogue's " +
                std::to_string(stars_sao::line_end_column) +
                " (another catalogue or a damaged copy)",
            install_takes};
}

} // namespace stars_probe
