// SPDX-License-Identifier: MIT
#include "catalogue/foreign_file.hpp"

#include <algorithm>
#include <cctype>

#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {
namespace {

// substr cuts the prefix length down to what is there, so input shorter than the prefix compares
// unequal instead of being read past its end.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// An HTML page: after a byte-order mark and white space, a doctype or an
// html tag, in any case.
bool is_html(std::string_view bytes) {
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::size_t start = 0;
    // The cast matters: isspace is undefined for a negative char, which bytes from 0x80 up can be.
    while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start]))) {
        ++start;
    }
    // Sixteen characters are enough, as the longest opening compared below, the doctype, has 14.
    std::string opening(bytes.substr(start, 16));
    std::transform(opening.begin(), opening.end(), opening.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return starts_with(opening, "<!doctype html") || starts_with(opening, "<html") ||
           starts_with(opening, "<?xml") || starts_with(opening, "<head");
}

// A tar archive: "ustar" at byte 257 of its first header, in the POSIX and
// the GNU form alike.
bool is_tar(std::string_view bytes) {
    // The size is tested first because substr throws when its start lies past the end. 512 bytes
    // are one whole tar header.
    return bytes.size() >= 512 && bytes.substr(257, 5) == "ustar";
}

// The advice for content that has no unpacking step of its own; describe_foreign gives it for
// binary data and for plain text.
constexpr const char *install_takes =
    "stars-probe install takes the catalogue as published: plain, gzip-compressed, or with "
    "CR LF line ends";

// The step after unpacking an archive or decompressing a file by other
// means.
std::string then_install(const next_step_names &names) {
    // Starts in lower case without a full stop because callers append it after a comma.
    return "then stars-probe install the catalogue file from it into " + names.directory;
}

} // namespace

std::string quoted_for_shell(const std::string &path) {
    // An empty path counts as not plain, since without quotes it would vanish from the command
    // line as an argument.
    bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("._/\\:+,=@-").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain) {
        return path;
    }
#if defined(_WIN32)
    return '"' + path + '"'; // a Windows name holds no double quote
#else
    std::string quoted = "'";
    for (char c : path) {
        // Nothing can be escaped inside single quotes, so a quote in the path closes the string,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

// Goes by signatures alone, and an empty result means only that none matched, not that the bytes
// are the catalogue. The names go into the suggested commands just as they are given.
std::optional<foreign_file> known_foreign_kind(std::string_view bytes,
                                               const next_step_names &names) {
    const std::string &file = names.file;
    if (starts_with(bytes, "\x1f\x8b")) {
        return foreign_file{"gzip-compressed data (a .gz download not yet decompressed)",
                            "stars-probe install " + file + " " + names.directory +
                                " decompresses it and installs the catalogue as " +
                                joined_path(names.directory, "SAO")};
    }
    // Tested ahead of the signatures below because a tar header begins with its first member's
    // name: an archive whose first file is called BZh9 would otherwise pass for bzip2.
    if (is_tar(bytes)) {
        return foreign_file{names.inside_gzip
                                ? "a tar archive compressed with gzip (a .tar.gz or .tgz download)"
                                : "a tar archive (a .tar download)",
                            "unpack it with tar -xf " + file +
                                " (on Linux, and on Windows 10 and later), " + then_install(names)};
    }
    // The second signature is that of a zip archive without members, which has no file header to
    // start with.
    if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06") ||
        starts_with(bytes, "PK\x07\x08")) {
        return foreign_file{"a zip archive", "unpack it (unzip " + file + " on Linux; tar -xf " +
                                                 file + " on Windows 10 and later), " +
                                                 then_install(names)};
    }
    // The digit is the block size that bzip2 writes, 1 to 9; asking for it keeps text that merely
    // begins with BZh from matching. The size test guards bytes[3].
    if (bytes.size() >= 4 && starts_with(bytes, "BZh") && bytes[3] >= '1' && bytes[3] <= '9') {
        return foreign_file{"bzip2-compressed data (a .bz2 download)",
                            "install does not decompress it: on Linux, bunzip2 -c " + file +
                                " | stars-probe install - " + names.directory +
                                " (for a .tar.bz2, tar -xf " + file +
                                "); on Windows, unpack it with 7-Zip, " + then_install(names)};
    }
    // The length is given because the signature ends in a NUL, where a plain literal would stop.
    // The literal is split so that the 7 is not read as part of the hex escape.
    if (starts_with(bytes, std::string_view("\xFD"
                                            "7zXZ\0",
                                            6))) {
        return foreign_file{"xz-compressed data (a .xz download)",
                            "install does not decompress it: on Linux, xz -dc " + file +
                                " | stars-probe install - " + names.directory +
                                " (for a .tar.xz, tar -xf " + file +
                                "); on Windows, unpack it with 7-Zip, " + then_install(names)};
    }
    if (starts_with(bytes, "\x1f\x9d")) {
        return foreign_file{"data compressed with compress (a .Z download)",
                            "install does not decompress it: on Linux, gzip -dc " + file +
                                " | stars-probe install - " + names.directory +
                                "; on Windows, unpack it with 7-Zip, " + then_install(names)};
    }
    if (is_html(bytes)) {
        return foreign_file{"a web page (HTML), what a failed download saves",
                            "download the catalogue again (check its address), then "
                            "stars-probe install it"};
    }
    return std::nullopt;
}

// Always finds a description, so the caller must already have ruled the catalogue out: a
// 204-column line would be reported here as foreign too. The tests go from the most specific to
// the least: signature, control bytes, no line feed, line length.
foreign_file describe_foreign(std::string_view bytes, const next_step_names &names) {
    if (std::optional<foreign_file> known = known_foreign_kind(bytes, names)) {
        return *known;
    }
    std::string_view head = bytes.substr(0, 4096);
    // Bytes from 0x80 up are not counted, so accented text in UTF-8 or an 8-bit encoding still
    // passes as text. One control byte other than tab, line feed or carriage return is enough for
    // binary.
    std::size_t controls =
        static_cast<std::size_t>(std::count_if(head.begin(), head.end(), [](unsigned char c) {
            return c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t');
        }));
    if (controls > 0) {
        return {"binary data, not text lines", install_takes};
    }
    std::size_t line_feed = head.find('\n');
    if (line_feed == std::string_view::npos) {
        // Gives the size actually searched, which is below 4096 for a short file and 0 for an
        // empty one.
        return {"text without a line end in column 205 or anywhere in its first " +
                    std::to_string(head.size()) + " bytes",
                install_takes};
    }
    // Measures the first line only, without its carriage return: a line feed at index 81 after a
    // carriage return gives 80 columns. The test for 0 keeps a leading line feed from indexing
    // before the start.
    std::size_t columns = line_feed > 0 && head[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
    return {"text lines of " + std::to_string(columns) + " columns, not the catalogue's " +
                std::to_string(stars_sao::line_end_column) +
                " (another catalogue or a damaged copy)",
            install_takes};
}

} // namespace stars_probe
