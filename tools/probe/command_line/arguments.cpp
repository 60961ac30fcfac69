// SPDX-License-Identifier: MIT
#include "command_line/arguments.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace stars_probe {

// Splits a whole command line in one pass: `at` only moves forward, first over the program's name,
// then over one argument per turn of the outer loop. On Windows command_line_arguments feeds it
// the raw line; elsewhere argv is used and this is not called.
std::vector<std::string> windows_arguments(const std::string &line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    auto blank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t'; };
    // The program's name: up to the first blank, quotes taken out, no
    // backslash special.
    bool quoted = false;
    for (; at < line.size() && (quoted || !blank(at)); ++at) {
        if (line[at] == '"') {
            quoted = !quoted;
        }
    }
    for (;;) {
        while (at < line.size() && blank(at)) {
            ++at;
        }
        // Tested after the blanks are skipped, so trailing blanks add no empty argument.
        if (at == line.size()) {
            return arguments;
        }
        std::string argument;
        quoted = false;
        while (at < line.size() && (quoted || !blank(at))) {
            if (line[at] == '\\') {
                std::size_t backslashes = 0;
                for (; at < line.size() && line[at] == '\\'; ++at) {
                    ++backslashes;
                }
                // Without a quote after them backslashes are literal, as in C:\Sky; the loop
                // condition must then be tested again, as the line may have ended.
                if (at == line.size() || line[at] != '"') {
                    argument.append(backslashes, '\\');
                    continue;
                }
                argument.append(backslashes / 2, '\\');
                bool closes_argument =
                    at + 1 == line.size() || line[at + 1] == ' ' || line[at + 1] == '\t';
                // For "C:\Sky Two\" and a blank, the one backslash is odd but the quote closes the
                // argument, so the backslash is kept and the quote ends the quoting below.
                if (backslashes % 2 == 1 && !(quoted && closes_argument)) {
                    argument += '"'; // \" is a quote inside the argument
                    ++at;
                    continue;
                }
                if (backslashes % 2 == 1) {
                    argument += '\\'; // a folder's trailing backslash
                }
                // The quote itself is read below.
            }
            if (line[at] == '"') {
                // Quoting stays on: "a""b c" gives a"b c as one argument.
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"'; // "" inside quotes is one quote
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += line[at++];
        }
        // Pushed even when empty, so "" on the line counts as an argument.
        arguments.push_back(argument);
    }
}

std::vector<std::string> command_line_arguments(int argc, char **argv) {
#if defined(_WIN32)
    static_cast<void>(argc);
    static_cast<void>(argv);
    // argv would come already split by the C runtime, its quotes gone.
    return windows_arguments(GetCommandLineA());
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

} // namespace stars_probe
