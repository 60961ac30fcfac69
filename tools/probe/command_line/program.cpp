// SPDX-License-Identifier: MIT
// The command named on the command line, found and run.

#include "command_line/program.hpp"

#include <cstdio>
#include <string_view>

#include "command_line/exit_status.hpp"
#include "command_line/manual.hpp"
#include "command_line/options.hpp"
#include "stars_module.hpp"

namespace stars_probe {

namespace {

// Names have to match whole and in the same case. Null means that there is no such command, which
// named_command turns into a usage error.
const command *find_command(command_list commands, std::string_view name) {
    for (const command *candidate : commands) {
        if (candidate->name == name) {
            return candidate;
        }
    }
    return nullptr;
}

const command &named_command(command_list commands, const std::string &name) {
    const command *named = find_command(commands, name);
    if (named == nullptr) {
        usage_error("unknown command " + name + " (stars-probe --help lists them)");
    }
    return *named;
}

// stars-probe help [COMMAND]
int help(command_list commands, const std::vector<std::string> &arguments) {
    // arguments[0] is the word help itself, so two entries are the most allowed and arguments[2]
    // is the first one too many.
    if (arguments.size() > 2) {
        usage_error("help takes one command only: " + arguments[2]);
    }
    if (arguments.size() == 1 || arguments[1] == "help" || is_help(arguments[1])) {
        print_program_help(stdout, commands);
        return finished_output();
    }
    // This call does not return, which is why no return statement follows it in a function that
    // gives an int.
    show_command_help_and_end(named_command(commands, arguments[1]));
}

// stars-probe --version [--module PATH]: the program's version, and with
// --module the version that the module at PATH states, once it is loaded
// as every command loads it (its ELF note; a DLL's version record).
int version(const std::vector<std::string> &arguments) {
    if (arguments.size() == 1) {
        std::printf("stars-probe %s\n", STARS_PROBE_VERSION);
        return finished_output();
    }
    // Exactly three entries are accepted: --version, --module and the path. A missing path gets
    // the same message as a wrong word.
    if (arguments.size() != 3 || arguments[1] != "--module") {
        usage_error("--version takes --module PATH alone");
    }
    const std::string &path = arguments[2];
    sao_host::stars_module module;
    std::string error;
    if (!module.load(path, error)) {
        fail(error);
    }
    const std::string stated = module.version();
    // A module can load and still state no version. That ends with exit_trouble before anything is
    // printed, so a script never reads an empty version.
    if (stated.empty()) {
        fail("the module " + path + " states no version");
    }
    std::printf("stars-probe %s\nmodule: %s\nmodule version: %s\n", STARS_PROBE_VERSION,
                path.c_str(), stated.c_str());
    return finished_output();
}

} // namespace

// The built-in words are tried before the list of commands, so a command with one of their names
// would not be reached. The result is the run's exit status, except where a call ends the program
// itself.
int run_program(command_list commands, const std::vector<std::string> &arguments) {
    // Help that was not asked for goes to standard error with a usage status, which leaves
    // standard output empty for a program reading it; --help below prints the same text as a
    // success.
    if (arguments.empty()) {
        print_program_help(stderr, commands);
        return exit_usage;
    }
    const std::string &first = arguments[0];
    if (is_help(first)) {
        print_program_help(stdout, commands);
        return finished_output();
    }
    if (first == "help") {
        return help(commands, arguments);
    }
    if (first == "--version") {
        return version(arguments);
    }
    // With more arguments than allowed the test fails and the word goes on to the command lookup.
    // Without a date the page is made with an empty one.
    if (first == "--manual-page" && arguments.size() <= 2) {
        print_manual_page(arguments.size() == 2 ? arguments[1] : std::string_view(), commands);
        return finished_output();
    }
    if (first == "--manual-markdown" && arguments.size() == 1) {
        print_manual_markdown(commands);
        return finished_output();
    }
    const command &named = named_command(commands, first);
    // The command's own name is dropped first, as parse_options expects just what follows it. Bad
    // arguments or --help end the program there, before the command has run at all.
    return named.run(parse_options(named, {arguments.begin() + 1, arguments.end()}));
}

} // namespace stars_probe
