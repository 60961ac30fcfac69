// A minimal host: loads a stars module by its path, reads the catalogue in a
// directory, prints what the table holds and frees it.  With no catalogue in
// the directory it first writes a SYNTHETIC one (plausible stars in the SAO
// file's exact layout, not the real catalogue).
//
//   demo_host MODULE DIRECTORY

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"

namespace {

constexpr std::size_t sample_records = 258'997; // as many as the real catalogue
constexpr char class_letters[] = "BAFGKM?";

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[2];
    std::filesystem::create_directories(directory);
    if (!std::filesystem::exists(directory / "SAO")) {
        sao_test::write_synthetic_catalogue(directory / "SAO", sample_records, 1);
        std::printf("wrote a synthetic catalogue of %zu records to %s\n", sample_records,
                    (directory / "SAO").c_str());
    }

    // As every host does: load the module, find its one entry point.
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto read =
        reinterpret_cast<orvane_stars_table_read_fn>(dlsym(module, "orvane_stars_table_read"));
    if (read == nullptr) {
        std::fprintf(stderr, "%s has no orvane_stars_table_read\n", argv[1]);
        dlclose(module);
        return 1;
    }

    // The module joins the directory and "SAO" directly: give it the slash.
    const std::string prefix = directory.string() + "/";
    orvane_stars_table table{};
    std::int32_t result = read(&table, prefix.c_str());
    std::fflush(stdout);
    if (result == 0 && table.stars == nullptr) {
        std::printf("the catalogue could not be read\n");
        dlclose(module);
        return 1;
    }

    std::printf("result %d, count %d, name \"%.*s\", epoch %.1f\n", result, table.count,
                static_cast<int>(sizeof table.name), table.name, table.epoch);
    std::array<std::size_t, 7> per_class{};
    for (std::int32_t i = 0; i < table.count; ++i) {
        const orvane_star &star = table.stars[i];
        if (i < 5) {
            std::printf("  SAO %6d  ra %11.6f  dec %+10.6f  mag %5.1f  %c%d\n",
                        star.catalogue_number, star.ra, star.dec, star.magnitude,
                        class_letters[star.spectral_class], star.spectral_subclass);
        }
        ++per_class[static_cast<std::size_t>(star.spectral_class)];
    }
    std::printf("stars by spectral class:");
    for (std::size_t c = 0; c < per_class.size(); ++c) {
        std::printf(" %c %zu", class_letters[c], per_class[c]);
    }
    std::printf("\n");

    std::free(table.stars); // the module's table is the host's to free
    dlclose(module);
    return 0;
}
