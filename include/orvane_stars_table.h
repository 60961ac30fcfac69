/* SPDX-License-Identifier: MIT */
/*
 * orvane_stars_table.h - the star table that a stars module hands to its host.
 *
 * A host loads a stars module (for the SAO catalogue: stars_SAO.so), looks up
 * the one exported function orvane_stars_table_read, and calls it with a
 * header that the host owns.  The module fills the header and allocates the
 * star array; the array then belongs to the host.
 *
 * This file is plain C (C99 or later) and C++.  The two records below and
 * the spectral class codes are a binary contract: the records' offsets and
 * sizes and the codes' values are pinned by the static assertions at the end
 * of this file, so a host that includes it is checked by its own compiler.
 *
 * Layout, 32-bit targets (4-byte pointers):
 *   orvane_stars_table: stars 0, count 4, name 8..23, epoch 24; 32 bytes.
 *   The same where doubles are aligned to 4 bytes (i386) and where they
 *   are aligned to 8 (armhf, 32-bit Windows): no padding either way.
 * Layout, 64-bit targets (8-byte pointers):
 *   orvane_stars_table: stars 0, count 8, name 12..23, epoch 24; 32 bytes.
 * Both:
 *   orvane_star: ra 0, dec 8, magnitude 16, (host's 24..39),
 *   catalogue_number 40, spectral_class 44, spectral_subclass 48,
 *   (host's 50..79); 80 bytes.
 */
#ifndef ORVANE_STARS_TABLE_H
#define ORVANE_STARS_TABLE_H

/* The version of the module and of this interface, stated here alone: the
 * build, the DLL's version record, the packages and the archives read it
 * from these lines.  Modules of one MAJOR version keep the records and the
 * call as they are, so a host may check MAJOR at compile time. */
#define ORVANE_STARS_TABLE_VERSION_MAJOR 0
#define ORVANE_STARS_TABLE_VERSION_MINOR 1
#define ORVANE_STARS_TABLE_VERSION_PATCH 1
#define ORVANE_STARS_TABLE_VERSION_TWEAK 99

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Only the module's own build marks the entry point for export; hosts see a
 * plain declaration (they find the function with dlsym / GetProcAddress). */
#if defined(ORVANE_STARS_BUILDING_MODULE)
#if defined(_WIN32)
#define ORVANE_STARS_EXPORT __declspec(dllexport)
#else
#define ORVANE_STARS_EXPORT __attribute__((visibility("default")))
#endif
#else
#define ORVANE_STARS_EXPORT
#endif

/* The calling convention of the entry point: __cdecl on 32-bit Windows,
 * whatever a host's compiler defaults to (a host built with /Gz or /Gr, or
 * gcc's -mrtd, still calls the module right through this declaration or
 * orvane_stars_table_read_fn); elsewhere the platform's one C convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define ORVANE_STARS_CALL __cdecl
#else
#define ORVANE_STARS_CALL
#endif

/* Bytes of `name` in the header: it runs from just after `count` up to the
 * epoch at offset 24, so its size depends on the pointer width. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define ORVANE_STARS_TABLE_NAME_SIZE 16
#else
#define ORVANE_STARS_TABLE_NAME_SIZE 12
#endif

/* Julian Date of the standard epoch J2000.0, written to every table's epoch. */
#define ORVANE_STARS_EPOCH_J2000 2451545.0

/* Spectral class codes stored in orvane_star.spectral_class, taken from the
 * first character of the catalogue's spectral type, case-sensitively.  The
 * order is B, A, F, G, K, M, not the alphabet; O, lower-case letters, digits
 * and blanks are all ORVANE_SPECTRAL_OTHER. */
enum orvane_spectral_class {
    ORVANE_SPECTRAL_B = 0,
    ORVANE_SPECTRAL_A = 1,
    ORVANE_SPECTRAL_F = 2,
    ORVANE_SPECTRAL_G = 3,
    ORVANE_SPECTRAL_K = 4,
    ORVANE_SPECTRAL_M = 5,
    ORVANE_SPECTRAL_OTHER = 6
};

/* One star.  The module writes the named fields, and zeros in the reserved
 * bytes; from then on the reserved bytes are the host's, and the module
 * never writes them again.  A record that the catalogue flags deleted ("D"
 * in column 7, every field but its number blank) is a star too, in its
 * place: its catalogue number, ra 0, dec 0, magnitude 99.9, class
 * ORVANE_SPECTRAL_OTHER, subclass 0.  A field without a number gives 0
 * (the magnitude 99.9). */
typedef struct orvane_star {
    double ra;        /* right ascension, degrees, at the table's epoch */
    double dec;       /* declination, degrees, negative south */
    double magnitude; /* 99.9 where the catalogue gives none */
    unsigned char reserved_24[16];
    int32_t catalogue_number;  /* SAO number */
    int32_t spectral_class;    /* enum orvane_spectral_class */
    int16_t spectral_subclass; /* the digit after the class letter; 0 where
                                  column 86 holds none (a letter, as in Ap
                                  or Mb, or a blank) */
    unsigned char reserved_50[30];
} orvane_star;

/* The header of a star table.  The host allocates it and keeps it; the
 * module writes `stars`, `count`, the first four bytes of `name` ("SAO" and
 * its NUL) and `epoch`, and no other byte. */
typedef struct orvane_stars_table {
    orvane_star *stars; /* `count` stars, allocated by the module with the C
                           library's allocator; the host releases it with free() */
    int32_t count;
    char name[ORVANE_STARS_TABLE_NAME_SIZE];
    double epoch; /* Julian Date; ORVANE_STARS_EPOCH_J2000 */
} orvane_stars_table;

/*
 * Reads the catalogue file `directory` followed directly by "SAO" (no
 * separator is added: pass "" for the current directory, or a directory
 * ending in '/') into `table`.  On Windows the text is in the ANSI code
 * page, and a path longer than MAX_PATH opens too.
 *
 * The file is the catalogue's fixed-width text, 205 bytes a record (204
 * columns and a line feed), or its copy with CR LF line ends, 206 bytes a
 * record, which gives the same stars.  The first record's line end tells
 * which (column 205 holds the line feed, or the carriage return); every
 * record must then end in that layout's line end.
 *
 * Returns the number of stars now in the table: the file's length divided
 * by the record length, rounded down.  Bytes after the last whole record
 * are not read, so a catalogue that lacks only its last line feed gives one
 * star fewer (stars-probe's install adds the missing line end; its check
 * names it).  A file with no whole record and no line feed (0 to 204 bytes)
 * is the empty catalogue: 0 is returned, the header filled and a
 * zero-length block stored in `stars`.  To tell that from a failure, set
 * `stars` to NULL before the call: it is still NULL after a failure, and
 * set after an empty catalogue.
 *
 * On failure it returns 0, leaves every byte of *table as it was, keeps no
 * memory and no open file, and writes one line to standard output, after
 * whatever the host had left in stdout's buffer and before the call
 * returns.  It comes in the stream's own width: a host that writes with
 * wprintf, or on Windows has set stdout's descriptor to _O_U16TEXT,
 * _O_WTEXT or _O_U8TEXT, gets it as the C library writes wide characters
 * there; on Windows a binary-mode descriptor gets bytes, the line feed
 * bare, and a text-mode one ends the line with CR LF.
 * Stdout is otherwise as the host had it: no byte of the host's is thrown
 * away (what cannot be written stays in stdout's buffer, in order), and
 * its error and end-of-file indicators and its orientation are unchanged.
 * On POSIX, where stdout takes nothing at once (a non-blocking descriptor
 * whose pipe is full), the line stays in stdout's buffer after the host's
 * bytes, for the host's next flush, if the buffer has been written through
 * before and has room for it (a wide-oriented stream always keeps it);
 * otherwise, and wherever a write fails for good (a pipe whose reader has
 * gone, a full disk), the line is dropped.  No SIGPIPE reaches the host,
 * and the calling thread's signal mask and the pending signals, the
 * thread's and the process's, are exactly as they were:
 *   "SAO open Error"    no regular file of that name (missing, a directory,
 *                       a device, a FIFO, a socket or a pipe, which are
 *                       not opened: see below), it cannot be opened, or
 *                       an argument is NULL;
 *   "SAO format Error"  the file is not the catalogue in either layout: a
 *                       record that does not end in its line end (a byte
 *                       lost or added, a CR LF copy with one bare line
 *                       feed, NUL padding, a compressed file, an archive,
 *                       a web page, another record length), or a file
 *                       shorter than one record that holds a line feed;
 *   "SAO read Error"    the file's size cannot be had, a read of it failed,
 *                       or it ended before the length it had when it was
 *                       opened: no table with stars from bytes that were
 *                       not read;
 *   "SAO memory Error"  memory for the call cannot be allocated.  When it
 *                       is the table that cannot be had (a 32-bit build,
 *                       a host short of memory), every record's line end
 *                       is looked at first, so that a file that is not
 *                       the catalogue (a sparse file of 4 GB with its
 *                       first and last records in place) is the format
 *                       or read error that the builds which can have the
 *                       table give; a file of more than 2^31 - 1 records
 *                       is the memory error on every build.
 *
 * What is opened: only a regular file, and only for reading.  On Linux the
 * name is first resolved without opening what it names (O_PATH, symbolic
 * links followed), so that no device's open runs and a FIFO sees no
 * reader; a regular file is then opened as that same file, through
 * /proc/thread-self/fd, whatever has its name by then.  Where /proc is not
 * mounted it is opened again by its name, without blocking and without
 * becoming a controlling terminal, and refused unless it is the file
 * looked at: a name swapped for a FIFO or a device in between is then
 * opened (and closed) before it is refused.  On Windows these names are
 * refused before any open: the device namespace (\\.\...); names under
 * \\?\ or \??\ other than a drive's (X:\...), a share's (UNC\...) or a
 * volume's (Volume{...}\...); the pipe and mailslot shares
 * (\\server\pipe\...); and names that the system itself resolves to a
 * device (NUL, CON, COM1 and the rest, with an extension too where that
 * Windows takes them so).  A symbolic link in the name's last place is
 * opened itself, and its target looked at in the same way before it is
 * followed.  Not looked at before the open: a link or a mapped drive in a
 * directory of the path, which the system follows as it opens the name;
 * a pipe reached so is opened and refused, its server told no more of the
 * caller than that someone connected (anonymous impersonation: it can
 * never act as the host).
 *
 * Floating point: the stars are the same bits whatever floating-point
 * environment the calling thread has (rounding direction, flush-to-zero,
 * x87 precision, unmasked exceptions, raised flags); the call works in the
 * default environment and, on every return, failures included, leaves the
 * thread's exactly as it found it, its exception flags included.
 *
 * Ownership: *table is the host's throughout.  Whenever the call writes
 * `stars` (every success, an empty catalogue included), it receives one new
 * block from the C library's allocator, every byte of its stars written
 * (the reserved bytes zero), that the host must free() with that same C
 * library: on Linux, glibc's free; on Windows, msvcrt.dll's free,
 * which a host linked against another C runtime (the UCRT of Visual Studio)
 * finds with GetProcAddress(GetModuleHandleA("msvcrt.dll"), "free").
 * Whatever `stars` held before is overwritten, not released.
 *
 * Threading: no state is kept between calls; calls on different headers may
 * run on any threads at the same time.  Two calls on one header at once are
 * not supported.  A call waits, as any open does, while another program
 * holds a lease on the file (a file server's oplock).
 */
ORVANE_STARS_EXPORT int32_t ORVANE_STARS_CALL orvane_stars_table_read(orvane_stars_table *table,
                                                                      const char *directory);

/* A pointer to the entry point, for hosts that look it up by name (dlsym,
 * GetProcAddress), with the entry point's calling convention.  Ownership and
 * threading as for orvane_stars_table_read itself. */
typedef int32_t(ORVANE_STARS_CALL *orvane_stars_table_read_fn)(orvane_stars_table *table,
                                                               const char *directory);

/* The entry point's type from what GetProcAddress returns (a FARPROC):
 *   orvane_stars_table_read_fn read_table = ORVANE_STARS_TABLE_READ_FN(
 *       GetProcAddress(module, "orvane_stars_table_read"));
 * A plain cast from FARPROC draws gcc's -Wcast-function-type (part of
 * -Wextra) on mingw-w64; the conversion goes through void (*)(void), the
 * one function type that the warning lets convert to and from any other,
 * and compiles clean in C and in C++ (there with C++ casts).  dlsym's
 * void * is an object pointer, which ISO C does not convert to a function
 * pointer: copy its bytes into an orvane_stars_table_read_fn instead. */
#ifdef __cplusplus
#define ORVANE_STARS_TABLE_READ_FN(proc)                                                           \
    reinterpret_cast<orvane_stars_table_read_fn>(reinterpret_cast<void (*)(void)>(proc))
#else
#define ORVANE_STARS_TABLE_READ_FN(proc) ((orvane_stars_table_read_fn)(void (*)(void))(proc))
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- the binary contract, checked by every compiler that includes this ---- */

#if defined(__cplusplus) && __cplusplus >= 201103L
#define ORVANE_STARS_ASSERT(cond, tag) static_assert(cond, #tag)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ORVANE_STARS_ASSERT(cond, tag) _Static_assert(cond, #tag)
#else /* C99: an array of negative size stops the compile */
#define ORVANE_STARS_ASSERT(cond, tag) typedef char orvane_stars_assert_##tag[(cond) ? 1 : -1]
#endif

ORVANE_STARS_ASSERT(sizeof(orvane_star) == 80, star_size);
ORVANE_STARS_ASSERT(offsetof(orvane_star, ra) == 0, star_ra);
ORVANE_STARS_ASSERT(offsetof(orvane_star, dec) == 8, star_dec);
ORVANE_STARS_ASSERT(offsetof(orvane_star, magnitude) == 16, star_magnitude);
ORVANE_STARS_ASSERT(offsetof(orvane_star, reserved_24) == 24, star_reserved_24);
ORVANE_STARS_ASSERT(offsetof(orvane_star, catalogue_number) == 40, star_catalogue_number);
ORVANE_STARS_ASSERT(offsetof(orvane_star, spectral_class) == 44, star_spectral_class);
ORVANE_STARS_ASSERT(offsetof(orvane_star, spectral_subclass) == 48, star_spectral_subclass);
ORVANE_STARS_ASSERT(offsetof(orvane_star, reserved_50) == 50, star_reserved_50);
ORVANE_STARS_ASSERT(sizeof(double) == 8, double_size);

ORVANE_STARS_ASSERT(sizeof(orvane_stars_table) == 32, table_size);
ORVANE_STARS_ASSERT(offsetof(orvane_stars_table, stars) == 0, table_stars);
ORVANE_STARS_ASSERT(offsetof(orvane_stars_table, count) == sizeof(void *), table_count);
ORVANE_STARS_ASSERT(offsetof(orvane_stars_table, name) == sizeof(void *) + 4, table_name);
ORVANE_STARS_ASSERT(offsetof(orvane_stars_table, epoch) == 24, table_epoch);
ORVANE_STARS_ASSERT(sizeof(void *) == 4 || sizeof(void *) == 8, pointer_size);

ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_B == 0, spectral_b);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_A == 1, spectral_a);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_F == 2, spectral_f);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_G == 3, spectral_g);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_K == 4, spectral_k);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_M == 5, spectral_m);
ORVANE_STARS_ASSERT(ORVANE_SPECTRAL_OTHER == 6, spectral_other);

#undef ORVANE_STARS_ASSERT

#endif /* ORVANE_STARS_TABLE_H */
