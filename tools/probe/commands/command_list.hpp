// SPDX-License-Identifier: MIT
// Every command of stars-probe, in the order the help lists them.
#pragma once

#include "command_line/help.hpp"

namespace stars_probe {

command_list all_commands();

} // namespace stars_probe
