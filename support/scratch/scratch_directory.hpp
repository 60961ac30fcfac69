// SPDX-License-Identifier: MIT
// A fresh directory of a program's own, removed with everything in it
// afterwards (on Windows through the \\?\ namespace, however deep its tree
// goes); and a path in that namespace, for the trees that a test makes past
// MAX_PATH.
#pragma once

#include <filesystem>
#include <string>

namespace sao_scratch {

class scratch_directory {
public:
    scratch_directory();
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;
    ~scratch_directory();

    const std::filesystem::path &path() const { return path_; }
    // The directory as the module's argument: with its trailing '/'.
    std::string prefix() const { return path_.string() + "/"; }
    std::filesystem::path catalogue() const { return path_ / "SAO"; }

private:
    std::filesystem::path path_;
};

// `path` as Windows' wide file functions take it whatever its length: made
// absolute, in the \\?\ namespace (for the directories and files that a
// test makes past MAX_PATH).  Elsewhere, the path as it is.
std::filesystem::path without_length_limit(const std::filesystem::path &path);

} // namespace sao_scratch
