// SPDX-License-Identifier: MIT
// A check's findings as check and install list them.
#pragma once

#include <cstddef>
#include <cstdio>

#include "catalogue/check.hpp"

namespace stars_probe {

// The findings of `report`, kind by kind, at most `max_listed` of each:
// those that are not notes first, then the notes.
void print_findings(std::FILE *to, const check_report &report, std::size_t max_listed);

} // namespace stars_probe
