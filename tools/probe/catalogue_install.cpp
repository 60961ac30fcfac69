// SPDX-License-Identifier: MIT
#include "catalogue_install.hpp"

#include <optional>

#include "file_kind.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

using stars_sao::crlf_record_length;
using stars_sao::line_end_column;
using stars_sao::record_layout;
using stars_sao::record_length;

// Turns away foreign content first, then mends the end of the text, tells the layout from the
// first record's line end, runs the check and only then fills catalogue.bytes. Flags are set but
// never cleared, and the CR LF path appends to bytes, so the caller must pass a fresh catalogue.
// On false, bytes is as it came.
bool prepare_catalogue(std::string content, installable_catalogue &catalogue, std::string &why) {
    if (std::optional<foreign_file> foreign = known_foreign_kind(content)) {
        why = "it is " + foreign->looks_like + ", not the catalogue; " + foreign->what_to_do;
        return false;
    }
    // An MS-DOS end-of-file mark after the last line.
    while (!content.empty() && content.back() == '\x1a') {
        // Has to come before the mends below, which go by the last byte and the exact size.
        content.pop_back();
        catalogue.ctrl_z_dropped = true;
    }
    if (content.empty()) {
        why = "it is empty";
        return false;
    }
    // A CR LF copy whose last line feed was lost.
    if (content.back() == '\r') {
        content.push_back('\n');
        catalogue.line_end_added = true;
    }
    // One record without its line feed.
    if (content.size() == line_end_column && content.find('\n') == std::string::npos) {
        // 204 bytes become 205 and so pass the size test that follows.
        content.push_back('\n');
        catalogue.line_end_added = true;
    }
    if (content.size() < record_length) {
        why = "it holds " + std::to_string(content.size()) +
              " bytes, not one whole record of the catalogue (204 columns and a line feed)";
        return false;
    }
    // The layout is read from offset 204; a lone 205-byte record has one byte there, not the two
    // of a CR LF.
    std::size_t available = content.size() > line_end_column + 1 ? 2 : 1;
    record_layout layout = stars_sao::recognise_layout(content.data() + line_end_column, available);
    if (layout == record_layout::not_a_catalogue) {
        foreign_file foreign = describe_foreign(content);
        why = "it is not the catalogue (no line end in column 205, as its records have): it is " +
              foreign.looks_like;
        return false;
    }
    // The last record without its line end.
    std::size_t stride = stars_sao::record_stride(layout);
    // Two records without the last line feed hold 409 bytes, and 409 % 205 is 204.
    if (content.size() % stride == line_end_column) {
        content += layout == record_layout::crlf ? "\r\n" : "\n";
        catalogue.line_end_added = true;
    }
    catalogue.report = check_catalogue(content);
    // The report is already stored, so the caller can show it after this refusal.
    if (catalogue.report.faults() != 0) {
        why = "its records are not all sound (stars-probe check on the file tells the same)";
        return false;
    }
    if (layout == record_layout::crlf) {
        std::size_t records = content.size() / crlf_record_length;
        catalogue.bytes.reserve(records * record_length);
        for (std::size_t i = 0; i < records; ++i) {
            // Takes the 204 columns and leaves the CR LF behind.
            catalogue.bytes.append(content, i * crlf_record_length, line_end_column);
            catalogue.bytes.push_back('\n');
        }
        catalogue.crlf_rewritten = true;
    } else {
        catalogue.bytes = std::move(content);
    }
    return true;
}

} // namespace stars_probe
