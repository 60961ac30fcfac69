#!/bin/sh
# SPDX-License-Identifier: MIT
# make examples: every host example of examples/ compiled with warnings as
# errors, by each compiler and for each target, then run on a generated
# catalogue against the module of its build; each must print the catalogue's
# number of stars, given the directory with its trailing separator and
# without it.  The Python host runs with Debian's python3, with numpy and
# with numpy hidden, and its stars are held to stars-probe's dump.  The
# modules and stars-probe come from `make build windows`.
set -eu
cd "$(dirname "$0")/../.."
. tests/release/compilers.sh
out=build/examples
rm -rf "$out"
mkdir -p "$out/catalogue"
records=1000
build/linux-x64/stars-probe sample "$out/catalogue" --count $records --seed 7 --force >/dev/null

c99="-std=c99 -pedantic -Wall -Wextra -Wconversion -Werror"
cxx="-Wall -Wextra -pedantic -Werror"
gcc32=$(compiler i686-linux-gnu-gcc)
# Debian's python3, beside which python3-numpy installs; a numpy that
# cannot be imported, for the host's plain ctypes path.
python=/usr/bin/python3
mkdir -p "$out/no-numpy/numpy"
echo 'raise ImportError("numpy is hidden: the plain ctypes path")' > "$out/no-numpy/numpy/__init__.py"
gxx32=$(compiler i686-linux-gnu-g++)
# compiler and flags | source | build whose module it loads | how it runs
rows=$(cat <<ROWS
gcc $c99                                      |stars_host.c        |linux-x64  |
clang-14 $c99                                 |stars_host.c        |linux-x64  |
$gcc32 $c99                                   |stars_host.c        |linux-x86  |
clang-14 --target=i686-linux-gnu $c99         |stars_host.c        |linux-x86  |
g++ -std=c++11 $cxx                           |stars_host.cpp      |linux-x64  |
g++ -std=c++20 $cxx                           |stars_host.cpp      |linux-x64  |
clang++-14 -std=c++11 $cxx                    |stars_host.cpp      |linux-x64  |
clang++-14 -std=c++20 $cxx                    |stars_host.cpp      |linux-x64  |
$gxx32 -std=c++11 $cxx                        |stars_host.cpp      |linux-x86  |
$gxx32 -std=c++20 $cxx                        |stars_host.cpp      |linux-x86  |
clang++-14 --target=i686-linux-gnu -std=c++11 $cxx |stars_host.cpp |linux-x86  |
clang++-14 --target=i686-linux-gnu -std=c++20 $cxx |stars_host.cpp |linux-x86  |
i686-w64-mingw32-gcc $c99                     |stars_host_windows.c|windows-x86 |cmake/run_under_wine.sh
i686-w64-mingw32-gcc -mrtd -O2 -Wl,--enable-stdcall-fixup $c99 |stars_host_windows.c|windows-x86 |cmake/run_under_wine.sh
x86_64-w64-mingw32-gcc $c99                   |stars_host_windows.c|windows-x64 |cmake/run_under_wine.sh
i686-w64-mingw32-g++ -static -std=c++11 $cxx  |stars_host_windows.cpp|windows-x86 |cmake/run_under_wine.sh
i686-w64-mingw32-g++ -static -std=c++20 $cxx  |stars_host_windows.cpp|windows-x86 |cmake/run_under_wine.sh
x86_64-w64-mingw32-g++ -static -std=c++11 $cxx |stars_host_windows.cpp|windows-x64 |cmake/run_under_wine.sh
x86_64-w64-mingw32-g++ -static -std=c++20 $cxx |stars_host_windows.cpp|windows-x64 |cmake/run_under_wine.sh
-                                             |stars_host.py       |linux-x64  |$python
-                                             |stars_host.py       |linux-x64  |env PYTHONPATH=$out/no-numpy $python
ROWS
)

failures=0
number=0
echo "$rows" | {
  while IFS='|' read -r compile source build runner; do
    number=$((number + 1))
    source=$(echo $source)
    build=$(echo $build)
    runner=$(echo $runner)
    case $source in
      *windows*) program="$out/host_$number.exe"; module="build/$build/stars_SAO.dll" ;;
      *.py) program="examples/$source"; module="build/$build/stars_SAO.so" ;;
      *) program="$out/host_$number"; module="build/$build/stars_SAO.so" ;;
    esac
    what="$(echo $compile) examples/$source"
    case $source in
      *.py) what="$(echo $runner) examples/$source" ;;
      *)
        if ! $compile -Iinclude "examples/$source" -o "$program" 2>"$out/host_$number.log"; then
          echo "examples: FAILED to compile: $what"; cat "$out/host_$number.log"
          failures=$((failures + 1)); continue
        fi ;;
    esac
    for directory in "$out/catalogue/" "$out/catalogue"; do
      printed=$($runner "$program" "$directory" "$module" 2>"$out/host_$number.err" | tr -d "\r")
      if [ "$printed" = "stars: $records" ]; then
        echo "examples: $what $directory -> $module: $printed"
      else
        echo "examples: FAILED: $what $directory -> $module printed '$printed', not 'stars: $records'"
        cat "$out/host_$number.err"
        failures=$((failures + 1))
      fi
    done
  done
  # The Python host's stars, as numpy and as ctypes records, against the dump.
  build/linux-x64/stars-probe dump "$out/catalogue" > "$out/catalogue.csv"
  $python tests/release/check_python_host.py examples/stars_host.py build/linux-x64/stars_SAO.so \
    "$out/catalogue" "$out/catalogue.csv" || failures=$((failures + 1))
  [ $failures = 0 ] || { echo "examples: $failures of $number failed"; exit 1; }
  echo "examples: $number builds of the host examples, each read the $records stars"
}
