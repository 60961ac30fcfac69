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

// How the next step names the file and the directory, and what the bytes
// came out of: "FILE" and "DIR" stand for them where they are not known.
struct next_step_names {
    std::string file = "FILE";     // as the step writes it: quoted where it must be
    std::string directory = "DIR"; // the same
    std::string directory_path;    // the directory itself, unquoted, where it is known
    bool inside_gzip = false;      // the bytes are what gzip data decompressed to
};

// A kind of file known by its first bytes whatever else it holds: gzip,
// zip, bzip2, xz and compress data and tar archives by their magic bytes, a
// web page by its opening tag.  None of these can start a catalogue, whose
// first columns are a number.  Each next step works on Linux and on Windows
// 10 and later.
std::optional<foreign_file> known_foreign_kind(std::string_view bytes,
                                               const next_step_names &names = {});

// What bytes that are in neither of the catalogue's layouts look like: one
// of the known kinds, text lines of another length, or binary data.
foreign_file describe_foreign(std::string_view bytes, const next_step_names &names = {});

// `path` as a shell takes it as one word: as it is when nothing in it needs
// quoting, else in single quotes on Linux and double quotes on Windows.
std::string quoted_for_shell(const std::string &path);

} // namespace stars_probe
