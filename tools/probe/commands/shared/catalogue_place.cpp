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
#include <utility>
#include <vector>

#include "catalogue/foreign_file.hpp"
#include "command_line/exit_status.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// Whether `name` is one that a downloaded catalogue often has instead of
// SAO: "sao" in any case, then extensions of a data file, a text file or
// gzip data, each at most once (sao.dat, SAO.DAT, sao.dat.gz, sao.txt).
bool download_name(const std::string &name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.rfind("sao", 0) != 0 || name == "SAO") {
        return false;
    }
    std::string_view rest = std::string_view(lower).substr(3);
    for (std::string_view extension : {".dat", ".txt", ".gz"}) {
        if (rest.substr(0, extension.size()) == extension) {
            rest.remove_prefix(extension.size());
        }
    }
    return rest.empty();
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
    // The plain names before the compressed ones, each in the directory's
    // order of names sorted.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return std::make_pair(a.size(), a) < std::make_pair(b.size(), b);
    });
    for (const std::string &listed : names) {
        std::string path = joined_path(directory, listed);
        if (download_name(listed) && !is_directory(path)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace

std::string path_for_next_step(const std::string &path) {
    std::string absolute = path;
    try {
        absolute =
            std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
    } catch (const std::exception &) { // a name that the code page cannot spell
    }
    return quoted_for_shell(absolute);
}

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
               *other + " is there: stars-probe install " + path_for_next_step(*other) + " " +
               path_for_next_step(directory) + " installs it as SAO";
    }
    return "there is no file SAO in " + directory + " (stars-probe install FILE " +
           path_for_next_step(directory) + " makes it)";
}

void refuse_to_replace(const std::string &file, bool force) {
    if (path_exists(file) && !force) {
        fail(file + " exists (it may be the real catalogue); --force replaces it");
    }
}

} // namespace stars_probe
