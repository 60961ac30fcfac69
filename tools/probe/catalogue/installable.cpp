// SPDX-License-Identifier: MIT
#include "catalogue/installable.hpp"

#include <algorithm>
#include <string_view>

#include "catalogue/source.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

using stars_sao::crlf_record_length;
using stars_sao::line_end_column;
using stars_sao::record_layout;
using stars_sao::record_length;

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Drops what follows the last record's line end when it is only blank
// lines (spaces, tabs and line ends); returns the lines dropped.  Every
// record holds its catalogue number, so the last byte that is not blank is
// in the last record, and the first line feed after it ends that record.
std::size_t drop_trailing_blank_lines(std::string &content) {
    std::size_t last_text = content.size();
    while (last_text > 0 && is_blank(content[last_text - 1])) {
        --last_text;
    }
    std::size_t line_end = content.find('\n', last_text);
    if (last_text == 0 || line_end == std::string::npos || line_end + 1 == content.size()) {
        return 0;
    }
    std::string_view dropped = std::string_view(content).substr(line_end + 1);
    std::size_t lines = static_cast<std::size_t>(std::count(dropped.begin(), dropped.end(), '\n'));
    if (dropped.back() != '\n') {
        ++lines; // a last blank line without its line end
    }
    content.resize(line_end + 1);
    return lines;
}

bool is_separator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool is_catalogue_name(std::string_view name) {
#if defined(_WIN32)
    return name.size() == 3 && std::equal(name.begin(), name.end(), "SAO", [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
#else
    return name == "SAO";
#endif
}

// What a copy leaves after the last record, dropped: an MS-DOS
// end-of-file mark after the last line, and blank lines after the last
// record, in either order.
void drop_end_marks(std::string &content, installable_catalogue &catalogue) {
    for (bool dropped = true; dropped;) {
        dropped = false;
        while (!content.empty() && content.back() == '\x1a') {
            content.pop_back();
            catalogue.ctrl_z_dropped = dropped = true;
        }
        if (std::size_t lines = drop_trailing_blank_lines(content)) {
            catalogue.blank_lines_dropped += lines;
            dropped = true;
        }
    }
}

// Why `content` is not a catalogue at all, if it is another kind of file.
std::optional<std::string> foreign_content(const std::string &content,
                                           const next_step_names &names) {
    if (names.inside_gzip && content.compare(0, 2, "\x1f\x8b") == 0) {
        return "it is gzip data inside gzip data more than " + std::to_string(deepest_gzip) +
               " times over, not the catalogue";
    }
    if (std::optional<foreign_file> foreign = known_foreign_kind(content, names)) {
        return "it is " + foreign->looks_like + ", not the catalogue; " + foreign->what_to_do;
    }
    return std::nullopt;
}

// The line end that a CR LF copy lost after its last line, or that one
// record lacks.
void add_lost_first_line_end(std::string &content, installable_catalogue &catalogue) {
    if (content.back() == '\r' ||
        (content.size() == line_end_column && content.find('\n') == std::string::npos)) {
        content.push_back('\n');
        catalogue.line_end_added = true;
    }
}

// The records of a CR LF copy with line feeds, as the catalogue has them.
std::string with_line_feeds(const std::string &content) {
    std::size_t records = content.size() / crlf_record_length;
    std::string bytes;
    bytes.reserve(records * record_length);
    for (std::size_t i = 0; i < records; ++i) {
        bytes.append(content, i * crlf_record_length, line_end_column);
        bytes.push_back('\n');
    }
    return bytes;
}

} // namespace

std::optional<std::string> directory_meant(const std::string &target) {
    std::size_t end = target.size();
    while (end > 1 && is_separator(target[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && !is_separator(target[start - 1])
#if defined(_WIN32)
           && target[start - 1] != ':'
#endif
    ) {
        --start;
    }
    if (!is_catalogue_name(std::string_view(target).substr(start, end - start))) {
        return std::nullopt;
    }
    if (start == 0) {
        return std::string(".");
    }
    // The separators before the name go too, but not the root's.
    std::size_t parent_end = start;
    while (parent_end > 1 && is_separator(target[parent_end - 1]) &&
           !(parent_end >= 2 && target[parent_end - 2] == ':')) {
        --parent_end;
    }
    return target.substr(0, parent_end);
}

bool prepare_catalogue(std::string content, const next_step_names &names,
                       installable_catalogue &catalogue, std::string &why) {
    // What a text editor on Windows puts before UTF-8 text.
    if (content.compare(0, byte_order_mark.size(), byte_order_mark) == 0) {
        content.erase(0, byte_order_mark.size());
        catalogue.byte_order_mark_dropped = true;
    }
    if (std::optional<std::string> foreign = foreign_content(content, names)) {
        why = *foreign;
        return false;
    }
    drop_end_marks(content, catalogue);
    if (content.empty() || std::all_of(content.begin(), content.end(), is_blank)) {
        why = content.empty() ? "it is empty" : "it holds only blank lines";
        return false;
    }
    add_lost_first_line_end(content, catalogue);
    if (content.size() < record_length) {
        why = "it holds " + std::to_string(content.size()) +
              " bytes, not one whole record of the catalogue (204 columns and a line feed)";
        return false;
    }
    std::size_t available = content.size() > line_end_column + 1 ? 2 : 1;
    record_layout layout = stars_sao::recognise_layout(content.data() + line_end_column, available);
    if (layout == record_layout::not_a_catalogue) {
        foreign_file foreign = describe_foreign(content, names);
        why = "it is not the catalogue (no line end in column 205, as its records have): it is " +
              foreign.looks_like;
        return false;
    }
    // The last record without its line end.
    std::size_t stride = stars_sao::record_stride(layout);
    if (content.size() % stride == line_end_column) {
        content += layout == record_layout::crlf ? "\r\n" : "\n";
        catalogue.line_end_added = true;
    }
    catalogue.report = check_catalogue(content);
    if (catalogue.report.faults() != 0) {
        why = "its records are not all sound (stars-probe check on the file tells the same)";
        return false;
    }
    catalogue.crlf_rewritten = layout == record_layout::crlf;
    catalogue.bytes = catalogue.crlf_rewritten ? with_line_feeds(content) : std::move(content);
    return true;
}

} // namespace stars_probe
