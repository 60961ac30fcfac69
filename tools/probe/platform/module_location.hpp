// SPDX-License-Identifier: MIT
// Where the module that came with this program is, and how the help says so.
#pragma once

#include <string>

namespace stars_probe {

// The module that came with this program: the one in its own directory
// (a build tree; on Windows an installed prefix too), or else the one where
// an installed prefix keeps it, relative to this program's directory.
std::string default_module_path();

// Where default_module_path looks, in the words of every help text and the
// manual page: true for a build tree, an installed prefix and Windows alike.
std::string default_module_description();

} // namespace stars_probe
