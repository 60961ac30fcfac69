// SPDX-License-Identifier: MIT
#include "probe_fixture.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <zlib.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ending_signals.hpp"
#include "module_host.hpp"

namespace probe_test {

namespace fs = std::filesystem;
using sao_writer::catalogue_record;
using sao_writer::field;

// Starts the built programs as child processes and reads back what they print or leave on disk.
// The word list for a run comes from target_command, which puts the emulator in front where the
// build has one; a run then either goes to sao_process::run_program and is collected whole, or is
// forked by piped_probe and left running. Settings that the objects here place in the environment
// reach only programs started during their lifetime, so build them before the run. The install
// fixture counts its marks from the very bytes it hands out, so that the expected numbers follow
// from the data.
sao_process::program_result probe(const std::vector<std::string> &arguments,
                                  const sao_process::run_settings &settings) {
    return run_target_program(STARS_PROBE_PATH, arguments, settings);
}

std::vector<std::string> target_command(const std::string &program,
                                        const std::vector<std::string> &arguments) {
#if defined(STARS_SAO_PROGRAM_EMULATOR)
    std::vector<std::string> command{STARS_SAO_PROGRAM_EMULATOR};
#else
    std::vector<std::string> command;
#endif
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

sao_process::program_result run_target_program(const std::string &program,
                                               const std::vector<std::string> &arguments,
                                               const sao_process::run_settings &settings) {
    std::vector<std::string> command = target_command(program, arguments);
    // The command holds at least the program, so front() and begin() + 1 are valid even with no
    // arguments.
    return sao_process::run_program(command.front(), {command.begin() + 1, command.end()},
                                    settings);
}

#if !defined(_WIN32)
piped_probe::piped_probe(const std::vector<std::string> &arguments, int error_descriptor) {
    int ends[2];
    // If there is no pipe, child and feed both stay -1, which a test can check before it signals
    // or waits.
    if (pipe(ends) != 0) {
        return;
    }
    // Under the emulator that runs the tests, where the build has one.
    std::vector<std::string> command = target_command(STARS_PROBE_PATH, arguments);
    // These pointers lead into the strings of `command`, which must stay unchanged until execv.
    // The list is built before the fork, so the child need not allocate memory.
    std::vector<char *> argv;
    for (std::string &word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    child = fork();
    if (child == 0) {
        int discard = open("/dev/null", O_WRONLY);
        dup2(ends[0], STDIN_FILENO);
        dup2(discard, STDOUT_FILENO);
        dup2(error_descriptor, STDERR_FILENO);
        // If the child kept its copy of the writing end, its own input would never reach end of
        // file after end_input().
        close(ends[1]);
        sao_test::no_core_dumps();
        execv(argv.front(), argv.data());
        // _exit skips the exit handlers and buffered output that the child has copied from the
        // test process.
        _exit(127);
    }
    close(ends[0]);
    feed = ends[1];
}

bool piped_probe::send(std::string_view bytes) const {
    // A write cut short counts as a failure, just as an error does.
    return ::write(feed, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void piped_probe::end_input() {
    close(feed);
    feed = -1;
}

int piped_probe::wait() const {
    int status = 0;
    // This blocks until the child ends, so a program that reads its input to the end needs
    // end_input() first. The status is raw: take it apart with WIFEXITED and the like.
    waitpid(child, &status, 0);
    return status;
}
#endif

held_module_call::held_module_call(const fs::path &directory)
    : release_(directory / "release"), waiting_(directory / "release.waiting"),
      until_("STARS_TEST_MODULE_RELEASE", release_.string()) {
    // A file left by an earlier holder in the same directory would make reached() true before any
    // call had begun.
    fs::remove(release_);
    fs::remove(waiting_);
}

held_module_call::~held_module_call() {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove(release_, error);
    fs::remove(waiting_, error);
}

bool held_module_call::reached() const {
    for (int tick = 0; tick < 60'000; ++tick) {
        if (fs::exists(waiting_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void held_module_call::release() const {
    sao_writer::write_file(release_, "go");
}

bool partial_file_appears(const fs::path &directory) {
    for (int tick = 0; tick < 60'000; ++tick) {
        // A directory that does not exist yet gives no names, so the wait may begin before the
        // program has made it.
        for (const std::string &name : names_in(directory)) {
            if (name.rfind(".SAO.partial.", 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::string> listed_commands() {
    sao_process::program_result help = probe({"--help"});
    EXPECT_EQ(help.exit_status, 0) << help.err;
    std::size_t start = help.out.find("commands:\n");
    EXPECT_NE(start, std::string::npos) << help.out;
    // The 10 is the length of "commands:\n". Without that heading the text is read from its start,
    // since npos + 10 would wrap round to 9.
    std::istringstream lines(help.out.substr(start == std::string::npos ? 0 : start + 10));
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name != "help") {
            listed.push_back(name);
        }
    }
    EXPECT_FALSE(listed.empty()) << help.out;
    return listed;
}

bool help_names_option(const std::string &command, const std::string &option) {
    std::istringstream lines(probe({command, "--help"}).out);
    for (std::string line; std::getline(lines, line);) {
        // The indent and the space after the name make this match an option's own line: "--count"
        // is not found in "  --counter N", nor in a sentence that mentions it.
        if (line.rfind("  " + option + " ", 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string without_emulator_lines(const std::string &err) {
    std::istringstream lines(err);
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("qemu: ", 0) != 0) {
            own += line + '\n';
        }
    }
    return own;
}

std::string module_option() {
    return sao_test::built_module_path();
}

double exact_number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

std::string zlib_gzip(const std::string &content) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked for after deflateInit2, so it allows for the gzip wrapper that 15 + 16
    // selects. With that much room a single deflate call can finish the stream.
    std::string gz(deflateBound(&stream, static_cast<uLong>(content.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(gz.data());
    stream.avail_out = static_cast<uInt>(gz.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    gz.resize(stream.total_out);
    deflateEnd(&stream);
    return gz;
}

// Only the pointer to the name is kept, so the name must outlive the object. Of two nested objects
// for one name, the inner one's end removes the variable for both.
environment_variable::environment_variable(const char *name, const std::string &value)
    : name_(name) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

environment_variable::~environment_variable() {
#if defined(_WIN32)
    _putenv_s(name_, ""); // an empty value removes it
#else
    unsetenv(name_);
#endif
}

std::string file_bytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_in(const fs::path &directory) {
    std::vector<std::string> names;
    // With an error code, a directory that cannot be opened gives an empty range instead of an
    // exception.
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

StarsProbeInstall::StarsProbeInstall() {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(2000, 11);
    // Index 4 holds star number 5, as numbers start at 1. Both changes must come before
    // catalogue_bytes, or `plain` would lack them.
    records[4] = sao_writer::format_record({5, 0, "", 0, 0, true});
    records[6].set(field::magnitude, "99.9");
    plain = sao_writer::catalogue_bytes(records);
    for (const catalogue_record &r : records) {
        deleted += r.bytes()[6] == 'D';
        // This stands outside the test for 'D' below, so a deleted record whose magnitude field
        // reads 99.9 is counted here too.
        unknown_magnitudes += r.bytes().substr(80, 4) == "99.9";
        if (r.bytes()[6] != 'D') {
            const char letter = r.bytes()[84];
            const unsigned char subclass = static_cast<unsigned char>(r.bytes()[85]);
            unnamed_classes += std::string_view("BAFGKM").find(letter) == std::string::npos;
            // A blank or a letter counts as no digit. A type of "K " adds to this count alone, a
            // wholly blank one to unnamed_classes as well. The unsigned char keeps isalpha within
            // its valid range.
            no_subclass_digits += subclass == ' ' || std::isalpha(subclass) != 0;
        }
    }
}

std::string StarsProbeInstall::download(const std::string &bytes, const char *name) {
    fs::path file = scratch.path() / name;
    sao_writer::write_file(file, bytes);
    return file.string();
}

std::string StarsProbeInstall::existing_sao() {
    fs::create_directory(sky());
    // Seven records from another seed differ in size and content from `plain`, so a comparison
    // with the returned bytes shows whether the old file was touched.
    std::string old = sao_writer::catalogue_bytes(sao_writer::synthetic_records(7, 99));
    sao_writer::write_file(sky() / "SAO", old);
    return old;
}

} // namespace probe_test
