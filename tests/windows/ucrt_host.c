/* SPDX-License-Identifier: MIT */
/*
 * A host linked against the Universal C Runtime (ucrtbase.dll), as hosts
 * built with Visual Studio are, calling stars_SAO.dll.  The DLL's tables come
 * from msvcrt.dll's allocator, on msvcrt's heap, not this program's: the host
 * measures every table with msvcrt's _msize and releases it with msvcrt's
 * free, both found by name with GetProcAddress.  Many calls, on a small
 * catalogue and on a large one (a table of more than a megabyte, which heaps
 * allocate apart from their small blocks); a table released with this
 * host's own free would stay behind on msvcrt's heap, which is walked after
 * the calls, and both runtimes' heaps are checked.
 *
 * Plain C on the C runtime and Win32 alone: Debian's libstdc++ was compiled
 * for msvcrt's headers (its mbstate_t is not the UCRT's), so a host that
 * stands for a Visual Studio build takes nothing from it.
 *
 *   ucrt_host PATH\TO\stars_SAO.dll        (run under Wine by the tests)
 *
 * And the order in which such a host's output and the DLL's line of a
 * failed call come out, where standard output is a file: the host's
 * stdout is the UCRT's, the DLL's msvcrt.dll's, each buffered apart
 * (check_output_order.cmake reads the file):
 *   ucrt_host PATH\TO\stars_SAO.dll --output-order MISSING\ [flushed]
 */
#include <windows.h>

#include <malloc.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane_stars_table.h"

enum { calls = 50, record_length = 205, large_count = 20000 };

static int failures = 0;

/* The UCRT formats as C99 does (%zu and the like). */
__attribute__((format(gnu_printf, 2, 3))) static int check(int passed, const char *format, ...) {
    if (!passed) {
        va_list arguments;
        va_start(arguments, format);
        ++failures;
        fputs("FAILED: ", stderr);
        vfprintf(stderr, format, arguments);
        fputc('\n', stderr);
        va_end(arguments);
    }
    return passed;
}

/* A star of a fixture catalogue in the units the file writes it: the
 * magnitude in tenths, right ascension in milliseconds of time, declination
 * in hundredths of an arcsecond. */
struct fixture_star {
    int32_t number;
    int magnitude_tenths;
    char spectral_type[4];
    int32_t ra_milliseconds;
    int32_t dec_centiarcseconds;
};

/* Hand-picked stars: both signs of declination (one south of the equator by
 * less than a degree), the ends of both ranges, a negative magnitude, every
 * spectral class. */
static const struct fixture_star small_stars[] = {
    {151881, -14, "A1", ((6 * 60 + 45) * 60 + 8) * 1000 + 917, -((16 * 60 + 42) * 6000 + 5802)},
    {67174, 0, "A0", ((18 * 60 + 36) * 60 + 56) * 1000 + 336, (38 * 60 + 47) * 6000 + 128},
    {113271, 5, "M2", ((5 * 60 + 55) * 60 + 10) * 1000 + 305, (7 * 60 + 24) * 6000 + 2543},
    {131907, 102, "B8", 0, -(30 * 6000 + 1)},
    {2, 87, "K5", 86399999, 32399999},
    {7, 115, "F0", 1, -32399999},
    {99999, 93, "G2", 43200000, 0},
    {258997, 119, "O5", 12345678, -1234567},
};

static void small_star(int index, struct fixture_star *star) {
    *star = small_stars[index];
}

/* A generated catalogue (a table of 1.6 MB), every value spread over its
 * range. */
static void large_star(int index, struct fixture_star *star) {
    long long i = index;
    star->number = index + 1;
    star->magnitude_tenths = index % 140 - 15;
    star->spectral_type[0] = "BAFGKMO"[index % 7];
    star->spectral_type[1] = (char)('0' + index / 7 % 10);
    star->spectral_type[2] = '\0';
    star->ra_milliseconds = (int32_t)(i * 4319977 % 86400000);
    star->dec_centiarcseconds = (int32_t)(i * 3237011 % 64800000 - 32400000);
}

struct catalogue {
    const char *name;
    int count;
    void (*star)(int index, struct fixture_star *star);
    /* Whether to ask this host's own _msize about the table: Wine's heap
     * answers for a large block whatever heap it is on. */
    int ask_own_heap;
    char directory[MAX_PATH]; /* ends in a backslash, as the module wants */
};

/* `first` followed by `second` in `out`; false when that is too long. */
static int join(char out[MAX_PATH], const char *first, const char *second) {
    int length = snprintf(out, MAX_PATH, "%s%s", first, second);
    return length > 0 && length < MAX_PATH;
}

/* One record: 204 columns, blank but for the fields the module reads, and a
 * line feed.  The fields in the catalogue's formats: I6 (columns 1-6), F4.1
 * and A3 (81-87), I2 I2 F6.3 (151-160), A1 I2 I2 F5.2 (168-177). */
static void format_record(const struct fixture_star *star, char record[record_length]) {
    char text[16];
    int32_t ra = star->ra_milliseconds;
    int32_t dec = abs(star->dec_centiarcseconds);
    memset(record, ' ', record_length - 1);
    record[record_length - 1] = '\n';
    snprintf(text, sizeof text, "%6ld", (long)star->number);
    memcpy(record + 0, text, 6);
    snprintf(text, sizeof text, "%4.1f%-3s", star->magnitude_tenths / 10.0, star->spectral_type);
    memcpy(record + 80, text, 7);
    snprintf(text, sizeof text, "%02ld%02ld%02ld.%03ld", (long)(ra / 3600000),
             (long)(ra / 60000 % 60), (long)(ra / 1000 % 60), (long)(ra % 1000));
    memcpy(record + 150, text, 10);
    snprintf(text, sizeof text, "%c%02ld%02ld%02ld.%02ld",
             star->dec_centiarcseconds < 0 ? '-' : '+', (long)(dec / 360000),
             (long)(dec / 6000 % 60), (long)(dec / 100 % 60), (long)(dec % 100));
    memcpy(record + 167, text, 10);
}

static int write_catalogue(const struct catalogue *c) {
    char path[MAX_PATH];
    char record[record_length];
    struct fixture_star star;
    FILE *file;
    int i;
    if (!join(path, c->directory, "SAO") || (file = fopen(path, "wb")) == NULL) {
        return 0;
    }
    for (i = 0; i < c->count; ++i) {
        c->star(i, &star);
        format_record(&star, record);
        fwrite(record, 1, record_length, file);
    }
    return fclose(file) == 0;
}

static int32_t class_code(char letter) {
    switch (letter) {
    case 'B': return ORVANE_SPECTRAL_B;
    case 'A': return ORVANE_SPECTRAL_A;
    case 'F': return ORVANE_SPECTRAL_F;
    case 'G': return ORVANE_SPECTRAL_G;
    case 'K': return ORVANE_SPECTRAL_K;
    case 'M': return ORVANE_SPECTRAL_M;
    default: return ORVANE_SPECTRAL_OTHER;
    }
}

/* The first star of the table that is not the catalogue's, or -1. */
static int first_difference(const orvane_star *stars, const struct catalogue *c) {
    struct fixture_star star;
    int i;
    for (i = 0; i < c->count; ++i) {
        const orvane_star *got = &stars[i];
        /* 1 ms of time is 1/240000 degree, 1/100 arcsecond 1/360000 degree.
         * Stored as doubles, so that x87 arithmetic compares them rounded. */
        double ra, dec, magnitude;
        c->star(i, &star);
        ra = star.ra_milliseconds / 240000.0;
        dec = star.dec_centiarcseconds / 360000.0;
        magnitude = star.magnitude_tenths / 10.0;
        if (got->catalogue_number != star.number || got->magnitude != magnitude ||
            fabs(got->ra - ra) > 1e-9 || fabs(got->dec - dec) > 1e-9 ||
            got->spectral_class != class_code(star.spectral_type[0]) ||
            got->spectral_subclass != star.spectral_type[1] - '0') {
            return i;
        }
    }
    return -1;
}

/* The file name of the module that holds `address`. */
static const char *module_of(const void *address, char path[MAX_PATH]) {
    HMODULE module = NULL;
    const char *name;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)address, &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0) {
        return "(no module)";
    }
    name = strrchr(path, '\\');
    return name != NULL ? name + 1 : path;
}

typedef void(__cdecl *free_fn)(void *);
typedef size_t(__cdecl *msize_fn)(void *);
typedef int(__cdecl *heapchk_fn)(void);
typedef int(__cdecl *heapwalk_fn)(_HEAPINFO *);

/* msvcrt's heap functions, found by name as a UCRT host finds them. */
struct msvcrt_heap {
    free_fn free;
    msize_fn msize;
    heapchk_fn heapchk;
    heapwalk_fn heapwalk;
};

/* The bytes in use on a heap, by walking it with `walk`; (size_t)-1 when the
 * walk does not reach the heap's end. */
static size_t bytes_in_use(heapwalk_fn walk) {
    _HEAPINFO entry;
    size_t total = 0;
    int status;
    memset(&entry, 0, sizeof entry);
    while ((status = walk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            total += entry._size;
        }
    }
    return status == _HEAPEND ? total : (size_t)-1;
}

/* One call on `c`: the table's stars and size checked, the table released. */
static void call_module(orvane_stars_table_read_fn read_table, const struct msvcrt_heap *msvcrt,
                        const struct catalogue *c, int call) {
    orvane_stars_table table;
    int32_t result;
    size_t size, want_size = (size_t)c->count * sizeof(orvane_star);
    int differs;
    memset(&table, 0, sizeof table);
    result = read_table(&table, c->directory);
    if (!check(result == c->count && table.count == c->count && table.stars != NULL,
               "%s, call %d: result %ld, count %ld, want %d stars", c->name, call, (long)result,
               (long)table.count, c->count)) {
        if (table.stars != NULL) {
            msvcrt->free(table.stars);
        }
        return;
    }
    differs = first_difference(table.stars, c);
    check(differs < 0, "%s, call %d: star %d is not the one the catalogue holds", c->name, call,
          differs);
    size = msvcrt->msize(table.stars);
    check(size == want_size, "%s, call %d: msvcrt's _msize of the table is %zu, want %zu", c->name,
          call, size, want_size);
    if (call == 1 && c->ask_own_heap) {
        /* What makes the test worth running: this host's own runtime does not
         * know the table. */
        size = _msize(table.stars);
        check(size != want_size,
              "%s: this host's own _msize knows the module's table (%zu bytes): the two "
              "runtimes share a heap",
              c->name, size);
    }
    msvcrt->free(table.stars);
}

/* A line of this host's before a call that fails on `missing` (flushed
 * first, or not), and one after. */
static int output_order(const char *dll, const char *missing, int flushed) {
    orvane_stars_table table = {0};
    HMODULE module = LoadLibraryA(dll);
    orvane_stars_table_read_fn read_table =
        module == NULL
            ? NULL
            : ORVANE_STARS_TABLE_READ_FN(GetProcAddress(module, "orvane_stars_table_read"));
    if (read_table == NULL) {
        fprintf(stderr, "cannot load %s, or it has no orvane_stars_table_read\n", dll);
        return 2;
    }
    printf("host: before the call\n");
    if (flushed) {
        fflush(stdout);
    }
    read_table(&table, missing);
    printf("host: after the call\n");
    FreeLibrary(module);
    return table.stars == NULL ? 0 : 1;
}

int main(int argc, char **argv) {
    static struct catalogue catalogues[] = {
        {"small catalogue", (int)(sizeof small_stars / sizeof small_stars[0]), small_star, 1, ""},
        {"large catalogue", large_count, large_star, 0, ""},
    };
    enum { catalogue_count = sizeof catalogues / sizeof catalogues[0] };
    char path[MAX_PATH];
    char scratch[MAX_PATH];
    char name[32];
    const char *own_runtime;
    HMODULE module, msvcrt_module;
    orvane_stars_table_read_fn read_table;
    struct msvcrt_heap msvcrt;
    size_t in_use_after_first, in_use_after_last;
    int call, k;

    if ((argc == 4 || argc == 5) && strcmp(argv[2], "--output-order") == 0) {
        return output_order(argv[1], argv[3], argc == 5);
    }
    if (argc != 2) {
        fprintf(stderr, "usage: ucrt_host PATH\\TO\\stars_SAO.dll\n");
        return 2;
    }

    /* This program's own heap functions must be the UCRT's: a host that fell
     * back to msvcrt would share the module's heap and prove nothing. */
    own_runtime = module_of((const void *)&_msize, path);
    if (!check(_stricmp(own_runtime, "ucrtbase.dll") == 0,
               "this host's own _msize is in %s, not in ucrtbase.dll", own_runtime)) {
        return 1;
    }

    module = LoadLibraryA(argv[1]);
    if (!check(module != NULL, "cannot load %s (error %lu)", argv[1], GetLastError())) {
        return 1;
    }
    read_table =
        (orvane_stars_table_read_fn)(void *)GetProcAddress(module, "orvane_stars_table_read");
    /* The module's C runtime, loaded with it: the one its tables come from. */
    msvcrt_module = GetModuleHandleA("msvcrt.dll");
    if (!check(read_table != NULL, "no orvane_stars_table_read in %s", argv[1]) ||
        !check(msvcrt_module != NULL, "msvcrt.dll is not loaded after loading the module")) {
        return 1;
    }
    msvcrt.free = (free_fn)(void *)GetProcAddress(msvcrt_module, "free");
    msvcrt.msize = (msize_fn)(void *)GetProcAddress(msvcrt_module, "_msize");
    msvcrt.heapchk = (heapchk_fn)(void *)GetProcAddress(msvcrt_module, "_heapchk");
    msvcrt.heapwalk = (heapwalk_fn)(void *)GetProcAddress(msvcrt_module, "_heapwalk");
    if (!check(msvcrt.free != NULL && msvcrt.msize != NULL && msvcrt.heapchk != NULL &&
                   msvcrt.heapwalk != NULL,
               "msvcrt.dll has no free, _msize, _heapchk or _heapwalk") ||
        !check((void *)msvcrt.msize != (void *)&_msize, "msvcrt's _msize is this host's own")) {
        return 1;
    }

    snprintf(name, sizeof name, "stars_SAO.ucrt.%lu\\", GetCurrentProcessId());
    if (!check(GetTempPathA(MAX_PATH, path) != 0 && join(scratch, path, name),
               "no scratch directory")) {
        return 1;
    }
    CreateDirectoryA(scratch, NULL);
    for (k = 0; k < catalogue_count; ++k) {
        struct catalogue *c = &catalogues[k];
        int written =
            join(c->directory, scratch, k == 0 ? "small\\" : "large\\") &&
            (CreateDirectoryA(c->directory, NULL) || GetLastError() == ERROR_ALREADY_EXISTS) &&
            write_catalogue(c);
        if (!check(written, "cannot write the %s in %s", c->name, scratch)) {
            return 1;
        }
    }

    /* The module keeps nothing between calls: after the first call on each
     * catalogue, msvcrt's heap must hold the same bytes whatever the number
     * of calls. */
    in_use_after_first = (size_t)-1;
    for (call = 1; call <= calls && failures == 0; ++call) {
        for (k = 0; k < catalogue_count; ++k) {
            call_module(read_table, &msvcrt, &catalogues[k], call);
        }
        if (call == 1) {
            in_use_after_first = bytes_in_use(msvcrt.heapwalk);
        }
    }
    in_use_after_last = bytes_in_use(msvcrt.heapwalk);
    check(in_use_after_first != (size_t)-1 && in_use_after_last != (size_t)-1,
          "msvcrt's heap cannot be walked");
    check(in_use_after_last == in_use_after_first,
          "msvcrt's heap holds %zu bytes in use after %d calls on each catalogue, %zu after one: "
          "tables left behind",
          in_use_after_last, calls, in_use_after_first);
    check(msvcrt.heapchk() == _HEAPOK, "msvcrt's heap is damaged after the calls");
    check(_heapchk() == _HEAPOK, "this host's own heap is damaged after the calls");

    for (k = 0; k < catalogue_count; ++k) {
        if (join(path, catalogues[k].directory, "SAO")) {
            DeleteFileA(path);
        }
        RemoveDirectoryA(catalogues[k].directory);
    }
    RemoveDirectoryA(scratch);
    FreeLibrary(module);
    printf("%s: %d calls on each catalogue, %d failures\n", failures == 0 ? "passed" : "FAILED",
           calls, failures);
    return failures == 0 ? 0 : 1;
}
