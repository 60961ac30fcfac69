// SPDX-License-Identifier: MIT
// stars-probe's peak memory on hostile inputs, as a user's system sees it:
// each command run as a process on a file made to be large where it
// expands (a small gzip of NUL records, a catalogue-sized file of NUL
// records, a sparse file of 4 GiB) and on a real-size catalogue, the
// resident set's peak read from the process's own accounting (wait4).
//   stars_probe_peak_memory STARS_PROBE MODULE
// Prints a line per run; exits 1 when a run's peak is past the bound that
// install's largest plausible catalogue sets (a few times the catalogue's
// 53 MB), so that `make bench` stops there.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// The most any run may hold: install keeps the repaired catalogue (53 MB
// for the real one, 205 MB for the most records it takes), and no more.
constexpr long bound_kib = 320 * 1024;

struct peak {
    long kib = 0;
    int status = -1;
};

// `arguments` run with standard output and error thrown away.
peak run(const std::vector<std::string> &arguments) {
    std::fflush(stdout); // the lines so far, before the child has a copy of them
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &argument : arguments) {
            argv.push_back(const_cast<char *>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    peak result;
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        result.kib = usage.ru_maxrss;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

std::string gzip_of_zeros(std::size_t bytes) {
    std::string zeros(bytes, '\0');
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::string out(size + 64, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void write(const fs::path &file, const std::string &bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stars_probe_peak_memory STARS_PROBE MODULE\n");
        return 2;
    }
    const std::string probe = argv[1];
    const std::string module = argv[2];
    sao_scratch::scratch_directory scratch;
    const fs::path root = scratch.path();

    // The inputs: each in a directory of its own, as SAO and as a download.
    fs::create_directories(root / "real");
    run({probe, "sample", (root / "real").string()});
    fs::create_directories(root / "nul");
    write(root / "nul" / "SAO", std::string(258'997u * 205, '\0'));
    write(root / "nul.gz", gzip_of_zeros(std::size_t{100} << 20));
    fs::create_directories(root / "sparse");
    {
        std::ofstream(root / "sparse" / "SAO").close();
        fs::resize_file(root / "sparse" / "SAO", std::uintmax_t{4} << 30);
    }

    struct case_ {
        const char *what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"check, the real-size catalogue", {probe, "check", (root / "real").string()}},
        {"summary, the real-size catalogue",
         {probe, "summary", (root / "real").string(), "--module", module}},
        {"install, the real-size catalogue",
         {probe, "install", (root / "real" / "SAO").string(), (root / "to-1").string(), "--module",
          module}},
        {"check, 53 MB of NUL records", {probe, "check", (root / "nul").string()}},
        {"install, 53 MB of NUL records",
         {probe, "install", (root / "nul" / "SAO").string(), (root / "to-2").string(), "--module",
          module}},
        {"check, a gzip of 100 MiB of NUL bytes", {probe, "check", (root / "nul.gz").string()}},
        {"install, a gzip of 100 MiB of NUL bytes",
         {probe, "install", (root / "nul.gz").string(), (root / "to-3").string(), "--module",
          module}},
        {"check, a sparse file of 4 GiB", {probe, "check", (root / "sparse").string()}},
        {"summary, a sparse file of 4 GiB",
         {probe, "summary", (root / "sparse").string(), "--module", module}},
    };
    bool within = true;
    std::printf("stars-probe peak memory (resident set, MiB; bound %ld):\n", bound_kib / 1024);
    for (const case_ &c : cases) {
        peak p = run(c.arguments);
        bool ok = p.kib <= bound_kib;
        within = within && ok;
        std::printf("  %-44s %8.1f  exit %d%s\n", c.what, static_cast<double>(p.kib) / 1024.0,
                    p.status, ok ? "" : "  PAST THE BOUND");
    }
    return within ? 0 : 1;
}
