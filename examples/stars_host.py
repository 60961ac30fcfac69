#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A host in Python (3.6 or later) with ctypes: loads the stars module,
reads DIRECTORY/SAO into a table it owns, prints the number of stars and
frees the table with the allocator that the module took it from.
    stars_host.py DIRECTORY [MODULE]
MODULE defaults to stars_SAO.so (stars_SAO.dll on Windows) in the current
directory.  read_stars() gives the stars themselves: a numpy structured
array where numpy is there, a ctypes array of Star records where it is not.

On Windows the DLL's table comes from msvcrt.dll's allocator, and the DLL
takes DIRECTORY in the process's ANSI code page (encoded here with "mbcs",
which is that code page); see docs/windows.md.
"""
import ctypes
import os
import sys

try:
    import numpy
except ImportError:
    numpy = None

# The records as the header's layout comment states them
# (include/orvane_stars_table.h): the same on every target but the name's
# size, which is what is left of the header's 32 bytes after the pointer.
NAME_SIZE = 16 if ctypes.sizeof(ctypes.c_void_p) == 4 else 12


class Table(ctypes.Structure):
    _fields_ = [("stars", ctypes.c_void_p), ("count", ctypes.c_int32),
                ("name", ctypes.c_char * NAME_SIZE), ("epoch", ctypes.c_double)]


class Star(ctypes.Structure):
    _fields_ = [("ra", ctypes.c_double), ("dec", ctypes.c_double),
                ("magnitude", ctypes.c_double), ("reserved_24", ctypes.c_ubyte * 16),
                ("catalogue_number", ctypes.c_int32), ("spectral_class", ctypes.c_int32),
                ("spectral_subclass", ctypes.c_int16), ("reserved_50", ctypes.c_ubyte * 30)]


# The header's own static assertions, for these declarations.
assert ctypes.sizeof(Table) == 32 and Table.epoch.offset == 24
assert ctypes.sizeof(Star) == 80 and Star.catalogue_number.offset == 40
assert Star.spectral_class.offset == 44 and Star.spectral_subclass.offset == 48

# The star as numpy sees it: each named field at its offset, 80 bytes a
# star, in the machine's own byte order.
STAR_DTYPE = None if numpy is None else numpy.dtype({
    "names": ["ra", "dec", "magnitude", "catalogue_number", "spectral_class",
              "spectral_subclass"],
    "formats": ["=f8", "=f8", "=f8", "=i4", "=i4", "=i2"],
    "offsets": [0, 8, 16, 40, 44, 48],
    "itemsize": 80})

SPECTRAL_CLASSES = "BAFGKM"  # codes 0 to 5; 6 is every other class


class ReadFailed(Exception):
    """The module could not read the catalogue (it has printed why)."""


def load_module(module_path):
    """The module, with its entry point and the free() of its allocator."""
    module = ctypes.CDLL(module_path)
    read = module.orvane_stars_table_read
    read.argtypes = [ctypes.POINTER(Table), ctypes.c_char_p]
    read.restype = ctypes.c_int32
    # The C library that the module allocates with: msvcrt.dll on Windows
    # (loaded with the DLL); on Linux the one that the module's handle
    # reaches, glibc's.
    free = ctypes.CDLL("msvcrt").free if os.name == "nt" else module.free
    free.argtypes = [ctypes.c_void_p]
    free.restype = None
    return module, read, free


def directory_argument(directory):
    """DIRECTORY as the module takes it: ending in a separator (the module
    adds none before "SAO"), in the bytes of the system's file names."""
    if directory and not directory.endswith(("/", os.sep)):
        directory += os.sep
    return directory.encode("mbcs") if os.name == "nt" else os.fsencode(directory)


def read_stars(directory, module_path, as_numpy=numpy is not None):
    """Every star of DIRECTORY/SAO, copied out of the module's table, which
    is freed before this returns."""
    _, read, free = load_module(module_path)
    table = Table()  # stars NULL: still NULL if the read fails
    count = read(ctypes.byref(table), directory_argument(directory))
    if not table.stars:
        raise ReadFailed(directory)
    try:
        block = (ctypes.c_char * (count * ctypes.sizeof(Star))).from_address(table.stars)
        if as_numpy:
            return numpy.frombuffer(block, dtype=STAR_DTYPE, count=count).copy()
        return (Star * count).from_buffer_copy(block)
    finally:
        free(table.stars)  # the table is the host's


def main(argv):
    directory = argv[1] if len(argv) > 1 else ""
    default = "stars_SAO.dll" if os.name == "nt" else "stars_SAO.so"
    module_path = os.path.abspath(argv[2] if len(argv) > 2 else default)
    try:
        stars = read_stars(directory, module_path)
    except (OSError, AttributeError) as error:
        print("cannot load %s: %s" % (module_path, error), file=sys.stderr)
        return 2
    except ReadFailed:
        return 1
    print("stars: %d" % len(stars))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
