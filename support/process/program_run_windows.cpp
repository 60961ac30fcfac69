// SPDX-License-Identifier: MIT
// Running a program on Windows: CreateProcessA, or CreateProcessW for UTF-8
// arguments, each argument quoted as the C runtime's parser reads it back;
// and the running program's own path (GetModuleFileNameA).
#include "program_run.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace sao_process {
namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string &argument) {
    // The empty argument falls through to the quotes, since unquoted it would vanish from the
    // command line. Text without blanks or quotes passes as it is, backslashes included.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string text = "\"";
    // The backslashes seen since the last other character are held back until it is known what
    // follows them, because the parser takes them as escapes only in front of a quote.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each held backslash is doubled and one more escapes the quote: in a\"b one is held,
            // so 2 * 1 + 1 = 3 are written before the quote, read back as one backslash and a
            // plain quote.
            text.append(2 * backslashes + 1, '\\');
        } else {
            text.append(backslashes, '\\');
        }
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// UTF-8 text as UTF-16.
std::wstring wide(const std::string &text) {
    // This first call only measures. It gives 0 for invalid UTF-8 but also for empty text, so the
    // check below tells the two apart.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                     static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0 && !text.empty()) {
        throw std::runtime_error("not UTF-8: " + text);
    }
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// A temporary file that the child inherits as one of its standard streams.
class captured_stream {
public:
    captured_stream() {
        char directory[MAX_PATH];
        if (GetTempPathA(MAX_PATH, directory) == 0 ||
            GetTempFileNameA(directory, "run", 0, name_) == 0) {
            throw std::runtime_error("no temporary file for the program's output");
        }
        // TRUE makes the handle inheritable; without it the child could not use it as a standard
        // stream.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        handle_ =
            CreateFileA(name_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("cannot open a temporary file for the program's output");
        }
    }
    captured_stream(const captured_stream &) = delete;
    captured_stream &operator=(const captured_stream &) = delete;
    // The handle is closed first: it was opened without delete sharing, so the file could not be
    // deleted while it is open.
    ~captured_stream() {
        CloseHandle(handle_);
        DeleteFileA(name_);
    }

    HANDLE handle() const { return handle_; }

    std::string text() const {
        std::string bytes;
        // The child writes through the same file object and so moves this handle's position too;
        // without going back to the start, the read would begin where the child stopped.
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        char buffer[65536];
        DWORD n = 0;
        while (ReadFile(handle_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    char name_[MAX_PATH];
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace

program_result run_program(const std::string &program, const std::vector<std::string> &arguments,
                           const run_settings &settings) {
    captured_stream out;
    captured_stream err;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const char *input_name =
        settings.standard_input.empty() ? "NUL" : settings.standard_input.c_str();
    HANDLE input = CreateFileA(input_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open the program's standard input " +
                                 std::string(input_name));
    }
    // A pipe as standard output: the child inherits its writing end.  Its
    // reading end stays here, read until every writer has gone, or, for a
    // pipe that nobody reads, is closed before the start.
    const bool piped = settings.output_fails || settings.output != output_target::file;
    HANDLE pipe_reading = INVALID_HANDLE_VALUE;
    HANDLE pipe_writing = INVALID_HANDLE_VALUE;
    if (piped) {
        if (!CreatePipe(&pipe_reading, &pipe_writing, &inherited, 0)) {
            throw std::runtime_error("cannot create a pipe");
        }
        // A failing output is made here as a pipe without a reader, so it takes the same path as
        // closed_pipe, and the result's output stays empty.
        if (settings.output_fails || settings.output == output_target::closed_pipe) {
            CloseHandle(pipe_reading);
            pipe_reading = INVALID_HANDLE_VALUE;
        } else {
            // CreatePipe made both ends inheritable. The child must not get the reading end, or it
            // would itself keep its output pipe open for reading.
            SetHandleInformation(pipe_reading, HANDLE_FLAG_INHERIT, 0);
        }
    }

    // The program's name is quoted even for a typed command line; only the arguments are then left
    // as they are.
    std::string command_line = quoted(program);
    for (const std::string &argument : arguments) {
        command_line += ' ' + (settings.typed_command_line ? argument : quoted(argument));
    }
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    // The program's standard handles, in the wide or the narrow start-up
    // record alike.
    auto with_handles = [&](auto startup) {
        // cb must be the size of the record actually passed, hence the generic parameter. The
        // three handles count only with STARTF_USESTDHANDLES set.
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = piped ? pipe_writing : out.handle();
        startup.hStdError = err.handle();
        return startup;
    };
    if (settings.utf8_arguments) {
        STARTUPINFOW startup = with_handles(STARTUPINFOW{});
        std::wstring wide_program = wide(program);
        std::wstring wide_line = wide(command_line);
        // The line is passed as a writable buffer because CreateProcessW may change it in place.
        started = CreateProcessW(wide_program.c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &process);
    } else {
        STARTUPINFOA startup = with_handles(STARTUPINFOA{});
        started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &process);
    }
    // Taken at once, before the CloseHandle calls below can overwrite it.
    DWORD start_error = started ? 0 : GetLastError();
    CloseHandle(input);
    // While this process holds a writing end, the read below would never reach the pipe's end.
    if (pipe_writing != INVALID_HANDLE_VALUE) {
        CloseHandle(pipe_writing);
    }
    std::string through_pipe;
    if (pipe_reading != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD n = 0;
        // Read before the wait: a child that fills the pipe blocks until someone reads, and
        // waiting first would then never end. ReadFile fails once the last writer has gone, which
        // ends the loop.
        while (started && ReadFile(pipe_reading, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            through_pipe.append(buffer, n);
        }
        CloseHandle(pipe_reading);
    }
    if (!started) {
        throw std::runtime_error("cannot run " + program + ": error " +
                                 std::to_string(start_error));
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The files are read only now that the child has ended. A status above the int range turns
    // negative: 0xC0000005 gives -1073741819. The signal keeps its default of 0.
    return {static_cast<int>(status), piped ? through_pipe : out.text(), err.text()};
}

std::string this_program_path() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path too long for the buffer is cut off and the buffer's size returned, so a length of
    // MAX_PATH counts as failure.
    if (length == 0 || length >= MAX_PATH) {
        throw std::runtime_error("cannot find this program's own path");
    }
    return std::string(path, length);
}

} // namespace sao_process
