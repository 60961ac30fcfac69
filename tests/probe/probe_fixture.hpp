// SPDX-License-Identifier: MIT
// What the stars-probe tests share.  They run stars-probe as a user runs it:
// the built program as a process, on small fixture catalogues, its output,
// exit status and errors.  Here: that run, the fixtures with a scratch
// directory of their own (and, for install, the catalogue in its published
// forms), and readings of what the program wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_writer.hpp"
#include "program_run.hpp"
#include "scratch_directory.hpp"

namespace probe_test {

// The built stars-probe, run on `arguments`.
sao_process::program_result probe(const std::vector<std::string> &arguments,
                                  const sao_process::run_settings &settings = {});

// The words that start `program`, a program built for this build's target,
// followed by its arguments: under the emulator that runs the tests of a
// cross build (qemu-user for ARM), the program itself elsewhere.
std::vector<std::string> target_command(const std::string &program,
                                        const std::vector<std::string> &arguments);

// `program`, a program of this build's target, run on `arguments`.
sao_process::program_result run_target_program(const std::string &program,
                                               const std::vector<std::string> &arguments,
                                               const sao_process::run_settings &settings = {});
#if !defined(_WIN32)
// stars-probe started with `arguments` and left running: its standard
// input a pipe that the test feeds, its standard error on
// `error_descriptor`, its output discarded, no core file if a signal ends
// it.  For a test that signals it, stops it or feeds it slowly.
struct piped_probe {
    int child = -1; // its process id
    int feed = -1;  // the pipe's writing end

    piped_probe(const std::vector<std::string> &arguments, int error_descriptor);
    bool send(std::string_view bytes) const;
    void end_input();
    // Its wait status, once it has ended.
    int wait() const;
};
#endif

// Waits until `directory` holds the partial file of an install or a
// sample that has passed its checks and is writing (a minute at most):
// whether one appeared.
bool partial_file_appears(const std::filesystem::path &directory);

// The commands that the program's help lists, in its order, but "help":
// what the tests of every command walk, so that a new command is met by
// them without a list of the tests' own.
std::vector<std::string> listed_commands();

// Whether `command`'s help names `option` among the options it takes.
bool help_names_option(const std::string &command, const std::string &option);

// `err` without the lines that the emulator of a cross build writes of its
// own ("qemu: ..."), which the program did not write.
std::string without_emulator_lines(const std::string &err);

// The module of this build, for --module.
std::string module_option();

// `text` as a double, all of it (a test failure if it is not one).  With
// from_chars, not stod: this process runs under a German locale.
double exact_number(std::string_view text);

// `content` as gzip data made by zlib, as a data centre's sao.dat.gz is.
std::string zlib_gzip(const std::string &content);

std::string file_bytes(const std::filesystem::path &file);

// The names in `directory`, sorted; none if it does not exist.
std::vector<std::string> names_in(const std::filesystem::path &directory);

inline const std::vector<std::string> only_sao{"SAO"};

// An environment variable of this process, and so of the programs it
// starts, set for as long as the object lives and removed after.
class environment_variable {
public:
    environment_variable(const char *name, const std::string &value);
    environment_variable(const environment_variable &) = delete;
    environment_variable &operator=(const environment_variable &) = delete;
    ~environment_variable();

private:
    const char *name_;
};

// How the tests' lying module (LYING_MODULE) answers for as long as the
// object lives: one of the answers its source lists.
struct module_answer : environment_variable {
    explicit module_answer(const char *answer)
        : environment_variable("STARS_TEST_MODULE_ANSWER", answer) {}
};

// The lying module's calls held until release(), for as long as the
// object lives: the module answers "wait", and tells when a call has
// begun.  The files it waits for are made in `directory`, and removed
// with the object (after the runs held have ended).
class held_module_call {
public:
    explicit held_module_call(const std::filesystem::path &directory);
    held_module_call(const held_module_call &) = delete;
    held_module_call &operator=(const held_module_call &) = delete;
    ~held_module_call();
    // Waits until a run has begun the module's call (a minute at most):
    // whether one did.
    bool reached() const;
    // Lets every call go on and answer truthfully.
    void release() const;

private:
    std::filesystem::path release_;
    std::filesystem::path waiting_;
    module_answer answer_{"wait"};
    environment_variable until_;
};

// Positions in the catalogue's units: thousandths of a time second and
// hundredths of an arcsecond.
inline constexpr std::int64_t hours = 3'600'000;
inline constexpr std::int64_t degrees = 360'000;

class StarsProbe : public ::testing::Test {
protected:
    void write(const std::vector<sao_writer::catalogue_record> &records) {
        sao_writer::write_catalogue(scratch.catalogue(), records);
    }
    std::string directory() const { return scratch.path().string(); }

    sao_scratch::scratch_directory scratch;
};

// The catalogue that install is given in its several published forms: 2,000
// synthetic records, one of them deleted and one of unknown magnitude.
class StarsProbeInstall : public StarsProbe {
protected:
    StarsProbeInstall();

    // Writes `bytes` as the downloaded file and returns its path.
    std::string download(const std::string &bytes, const char *name = "sao.dat.gz");
    std::filesystem::path sky() const { return scratch.path() / "sky"; }
    // An SAO already in the target directory, which a failure must leave whole.
    std::string existing_sao();

    std::string plain;
    int deleted = 0; // the catalogue's own marks, which install notes
    int unknown_magnitudes = 0;
    int unnamed_classes = 0; // spectral types: class other, subclass 0
    int no_subclass_digits = 0;
};

} // namespace probe_test
