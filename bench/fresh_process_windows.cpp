// SPDX-License-Identifier: MIT
#include "first_call.hpp"

#include <windows.h>

namespace sao_bench {
namespace {

// `argument` as the C runtime's command-line parsing gives it back: in
// double quotes, a backslash run doubled before a quote, a quote escaped.
void append_quoted(std::string &command, const std::string &argument) {
    // The leading space separates the arguments; the caller skips the one before the program's
    // name.
    command += " \"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 2 * 1 + 1 = 3, then the quote; before any other
        // character the run is written unchanged.
        command.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        command += c;
    }
    command.append(2 * backslashes, '\\');
    command += '"';
}

} // namespace

bool output_of_this_program(const std::vector<std::string> &arguments, std::string &output) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A result of MAX_PATH means that the path was cut short.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    std::string command;
    append_quoted(command, self);
    for (const std::string &argument : arguments) {
        append_quoted(command, argument);
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE from_child = nullptr;
    HANDLE to_parent = nullptr;
    if (!CreatePipe(&from_child, &to_parent, &inherited, 0)) {
        return false;
    }
    // Both ends were created inheritable; the child is to get only the writing one.
    SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = to_parent;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The + 1 steps over the leading space from append_quoted. Handle inheritance is on because
    // the child's standard handles are passed through startup.
    const BOOL started = CreateProcessA(self, command.data() + 1, nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child now holds the only writing end, so ReadFile fails once the child has ended, and
    // that ends the loop.
    CloseHandle(to_parent);
    output.clear();
    char buffer[256];
    DWORD got = 0;
    while (started && ReadFile(from_child, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output.append(buffer, got);
    }
    CloseHandle(from_child);
    if (!started) {
        return false;
    }
    // Only after the output is drained, since a child blocked on a full pipe would never finish.
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1, a failure, if the exit code cannot be obtained.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

} // namespace sao_bench
