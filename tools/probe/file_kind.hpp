// SPDX-License-Identifier: MIT
// What a file that is not the catalogue looks like instead, told from its
// first bytes, and what the user can do about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stars_probe {

struct foreign_file {
    std::string looks_like; // "gzip-compressed data", "a web page (HTML)", ...
    std::string what_to_do; // the next step, naming the command that helps
};

// A kind of file known by its first bytes whatever else it holds: gzip and
// zip data by their magic bytes, a web page by its opening tag.  None of
// these can start a catalogue, whose first columns are a number.
std::optional<foreign_file> known_foreign_kind(std::string_view bytes);

// What bytes that are in neither of the catalogue's layouts look like: one
// of the known kinds, text lines of another length, or binary data.
foreign_file describe_foreign(std::string_view bytes);

} // namespace stars_probe
