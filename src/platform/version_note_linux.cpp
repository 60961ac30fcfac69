// SPDX-License-Identifier: MIT
// The module's version in the Linux module's file, where tools and hosts
// read it without calling anything: an ELF note (owner "stars_SAO", type 1)
// whose text is "stars_SAO MAJOR.MINOR.PATCH.TWEAK", the version of the
// interface header, which states it once.  The note is loaded with the
// module (a PT_NOTE segment), so a host finds it in memory as well:
//   readelf -n stars_SAO.so                  the note
//   readelf -p .note.stars_SAO stars_SAO.so  its text
//   strings stars_SAO.so | grep '^stars_SAO ' the same
// No symbol names it: the module still exports its entry point alone.
// (The DLL has its version record instead, platform/stars_SAO.rc.in.)
#include <cstdint>

#include "orvane_stars_table.h"

namespace {

#define STARS_SAO_NOTE_TEXT(number) #number
#define STARS_SAO_NOTE_NUMBER(number) STARS_SAO_NOTE_TEXT(number)
#define STARS_SAO_NOTE_MAJOR STARS_SAO_NOTE_NUMBER(ORVANE_STARS_TABLE_VERSION_MAJOR)
#define STARS_SAO_NOTE_MINOR STARS_SAO_NOTE_NUMBER(ORVANE_STARS_TABLE_VERSION_MINOR)
#define STARS_SAO_NOTE_PATCH STARS_SAO_NOTE_NUMBER(ORVANE_STARS_TABLE_VERSION_PATCH)
#define STARS_SAO_NOTE_TWEAK STARS_SAO_NOTE_NUMBER(ORVANE_STARS_TABLE_VERSION_TWEAK)
#define STARS_SAO_NOTE_VERSION                                                                     \
    "stars_SAO " STARS_SAO_NOTE_MAJOR "." STARS_SAO_NOTE_MINOR "." STARS_SAO_NOTE_PATCH            \
    "." STARS_SAO_NOTE_TWEAK

// An ELF note: the sizes of the owner's name and of the text (each with its
// NUL), the type, then the name and the text, each padded to 4 bytes.
struct version_note {
    std::uint32_t name_size;
    std::uint32_t text_size;
    std::uint32_t type;
    char name[12];
    char text[(sizeof STARS_SAO_NOTE_VERSION + 3) / 4 * 4];
};

[[gnu::section(".note.stars_SAO"), gnu::used, gnu::aligned(4)]] const version_note note = {
    sizeof "stars_SAO", sizeof STARS_SAO_NOTE_VERSION, 1, "stars_SAO", STARS_SAO_NOTE_VERSION};

} // namespace
