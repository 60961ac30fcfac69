// SPDX-License-Identifier: MIT
// Where the catalogue lies for a command: DIR/SAO, and what to tell a user
// whose directory holds none, or whose SAO a command would replace.
#pragma once

#include <string>

namespace stars_probe {

// DIR/SAO, the file that the module reads in `directory`.
std::string catalogue_in(const std::string &directory);

// `path` as a next step names it, so that the step works when copied as
// printed from any directory: absolute, and quoted for the shell where it
// needs quoting.
std::string path_for_next_step(const std::string &path);

// Ends the program with a one-line failure unless `directory` is one.
void require_directory(const std::string &directory);

// What to do about a directory that holds no file SAO: the install that
// makes it, naming the file under a name that downloads often have
// (sao, sao.dat, sao.dat.gz, SAO.txt, ...: sao in any case, then any of
// .dat, .txt and .gz) where the directory holds one.
std::string no_catalogue_in(const std::string &directory);

// Ends the program with a one-line failure when `file` exists and the user
// did not give --force: an existing catalogue is replaced only when the user
// says so.
void refuse_to_replace(const std::string &file, bool force);

} // namespace stars_probe
