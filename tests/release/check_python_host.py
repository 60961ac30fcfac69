#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""make examples: the stars that examples/stars_host.py reads, as a numpy
structured array and as plain ctypes records, against stars-probe's dump of
the same catalogue (CSV): every star's fields the same values, bit for bit
(the dump writes each double in the shortest form that reads back exactly).
    check_python_host.py EXAMPLE MODULE DIRECTORY DUMP
"""
import csv
import importlib.util
import sys


def load_example(path):
    spec = importlib.util.spec_from_file_location("stars_host", path)
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    return example


def main(example_path, module_path, directory, dump_path):
    example = load_example(example_path)
    if example.numpy is None:
        print("python host: FAILED: no numpy here (python3-numpy, which make setup installs)")
        return 1
    with open(dump_path, newline="") as dump:
        expected = list(csv.DictReader(dump))
    classes = {letter: code for code, letter in enumerate(example.SPECTRAL_CLASSES)}
    failures = 0
    for as_numpy in (True, False):
        kind = "numpy" if as_numpy else "ctypes"
        stars = example.read_stars(directory, module_path, as_numpy=as_numpy)
        if len(stars) != len(expected):
            print("python host: FAILED: %s read %d stars, the dump has %d"
                  % (kind, len(stars), len(expected)))
            failures += 1
            continue
        for star, row in zip(stars, expected):
            got = (int(star["catalogue_number"] if as_numpy else star.catalogue_number),
                   float(star["ra"] if as_numpy else star.ra),
                   float(star["dec"] if as_numpy else star.dec),
                   float(star["magnitude"] if as_numpy else star.magnitude),
                   int(star["spectral_class"] if as_numpy else star.spectral_class),
                   int(star["spectral_subclass"] if as_numpy else star.spectral_subclass))
            wanted = (int(row["sao"]), float(row["ra"]), float(row["dec"]),
                      float(row["magnitude"]), classes.get(row["class"], 6),
                      int(row["subclass"]))
            if got != wanted:
                print("python host: FAILED: %s star %s is %r, the dump says %r"
                      % (kind, row["sao"], got, wanted))
                failures += 1
                break
        else:
            print("python host: %s: %d stars, each the dump's" % (kind, len(stars)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
