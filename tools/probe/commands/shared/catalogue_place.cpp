// SPDX-License-Identifier: MIT
// DIR/SAO, the names a downloaded catalogue has instead, and the one-line
// failures about them.

#include "commands/shared/catalogue_place.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line/exit_status.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// The names that a downloaded catalogue often has instead of SAO.
constexpr const char *other_catalogue_names[] = {"sao", "SAO.dat", "sao.dat", "SAO.DAT"};

// Whether `listed`, a name in a directory, is `name`: in any case on
// Windows, whose file names are so.
bool same_name(const std::string &listed, std::string_view name) {
#if defined(_WIN32)
    return std::equal(listed.begin(), listed.end(), name.begin(), name.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
#else
    return listed == name;
#endif
}

// A file in `directory` under one of those names, if there is one, with
// its name as the directory lists it (Windows finds SAO.dat for sao.dat).
std::optional<std::string> misnamed_catalogue(const std::string &directory) {
    std::vector<std::string> names;
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directory, error), end;
             !error && entry != end; entry.increment(error)) {
            names.push_back(entry->path().filename().string());
        }
    } catch (const std::exception &) { // a name that the code page cannot spell
    }
    for (const char *name : other_catalogue_names) {
        for (const std::string &listed : names) {
            std::string path = joined_path(directory, listed);
            if (same_name(listed, name) && !is_directory(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::string catalogue_in(const std::string &directory) {
    return joined_path(directory, "SAO");
}

void require_directory(const std::string &directory) {
    if (!is_directory(directory)) {
        fail("no such directory: " + directory);
    }
}

std::string no_catalogue_in(const std::string &directory) {
    if (std::optional<std::string> other = misnamed_catalogue(directory)) {
        return "there is no file SAO in " + directory + ", the name the module looks for; " +
               *other + " is there: stars-probe install " + *other + " " + directory +
               " installs it as SAO";
    }
    return "there is no file SAO in " + directory + " (stars-probe install FILE " + directory +
           " makes it)";
}

void refuse_to_replace(const std::string &file, bool force) {
    if (path_exists(file) && !force) {
        fail(file + " exists (it may be the real catalogue); --force replaces it");
    }
}

} // namespace stars_probe
