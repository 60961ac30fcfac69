// SPDX-License-Identifier: MIT
// The signals that end a program, found by trying each one (POSIX): for the
// tests of what a program leaves behind when a signal ends it.
#pragma once

#include <vector>

namespace sao_test {

// Every signal whose default action ends a program and that a program may
// catch, each tried in a child process of its own: raised with its
// default action, does it end the child?  None on Windows.
std::vector<int> signals_that_end_a_program();

// No core file for the calling process and its children once a signal has
// ended them: a limit of one byte stops a core written to a file and one
// handed to a program (a pipe in core_pattern) alike.
void no_core_dumps();

} // namespace sao_test
