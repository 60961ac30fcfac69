// Writes the same catalogue on every build (well-formed records, and the
// realistic malformed fields: blank, letters, a number followed by other
// characters, a lone sign or point), reads it through the module loaded as
// a host loads it, and prints every star's fields as bits.  The four builds'
// outputs must be identical.
//
//   table_dump MODULE

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"

namespace {

orvane_stars_table_read_fn load(const char *path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    return module == nullptr
               ? nullptr
               : reinterpret_cast<orvane_stars_table_read_fn>(
                     reinterpret_cast<void *>(GetProcAddress(module, "orvane_stars_table_read")));
#else
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return module == nullptr ? nullptr
                             : reinterpret_cast<orvane_stars_table_read_fn>(
                                   dlsym(module, "orvane_stars_table_read"));
#endif
}

unsigned long process_id() {
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: table_dump MODULE\n");
        return 2;
    }
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY); // the same bytes as on Linux, no CR LF
#endif
    orvane_stars_table_read_fn read = load(argv[1]);
    if (read == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    using sao_catalogue::field;
    static const char *const malformed[] = {"",   " ",  "ab",  "12x", "-",    ".",  "+",  "3.",
                                            ".5", "-0", "1-2", "9 9", "0.5q", "x1", "--1"};
    std::vector<sao_catalogue::catalogue_record> records =
        sao_catalogue::synthetic_records(3000, 77);
    // Every malformed text in every numeric field, each in a record of its own.
    std::size_t next = 0;
    for (int f = 0; f <= static_cast<int>(field::dec_seconds); ++f) {
        auto which = static_cast<field>(f);
        if (which == field::spectral_class || which == field::dec_sign) {
            continue;
        }
        std::size_t width = sao_catalogue::columns_of(which).width();
        for (const char *text : malformed) {
            std::string padded = std::string(text).substr(0, width);
            padded.resize(width, ' ');
            records[next++].set(which, padded);
        }
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("stars_SAO.dump." + std::to_string(process_id()));
    std::filesystem::create_directories(directory);
    sao_catalogue::write_catalogue(directory / "SAO", records);
    std::string prefix = directory.string() + "/";
    orvane_stars_table table{};
    std::int32_t count = read(&table, prefix.c_str());
    std::fflush(stdout);
    std::printf("count %" PRId32 "\n", count);
    for (std::int32_t i = 0; i < count; ++i) {
        const orvane_star &s = table.stars[i];
        std::printf("%" PRId32 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %" PRId32 " %d\n",
                    s.catalogue_number, std::bit_cast<std::uint64_t>(s.ra),
                    std::bit_cast<std::uint64_t>(s.dec), std::bit_cast<std::uint64_t>(s.magnitude),
                    s.spectral_class, s.spectral_subclass);
    }
    std::free(table.stars);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return count == 3000 ? 0 : 1;
}
