// SPDX-License-Identifier: MIT
// Runs a program as a user runs it, with its output captured.
#pragma once

#include <string>
#include <vector>

namespace sao_test {

struct program_result {
    int exit_status; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

program_result run_program(const std::string &program, const std::vector<std::string> &arguments);

} // namespace sao_test
