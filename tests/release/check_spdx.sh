#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source file that git knows of (C, C++, CMake, shell, make, Python,
# Meson, the linker's and resource compiler's inputs, the package
# templates) names its licence in its first line, or its second after a #!
# line.
set -eu
cd "$(dirname "$0")/../.."
missing=0
total=0
for file in $(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' \
                             '*.cmake.in' '*.pc.in' '*.rc' '*.rc.in' '*.map' '*.sh' 'Makefile' '*/Makefile' \
                             '*.mk' '.ci/run' '*.py' 'meson.build' '*/meson.build' 'meson_options.txt' \
                             '*/meson_options.txt'); do
  total=$((total + 1))
  top=$(head -n 1 "$file")
  case $top in '#!'*) top=$(sed -n 2p "$file") ;; esac
  case $top in
    *'SPDX-License-Identifier: MIT'*) ;;
    *) echo "spdx-check: $file: no 'SPDX-License-Identifier: MIT' at the top"; missing=$((missing + 1)) ;;
  esac
done
if [ $missing != 0 ]; then
  echo "spdx-check: $missing of $total source files lack the licence line: add"
  echo "  // SPDX-License-Identifier: MIT   (C, C++; /* ... */ in C headers and .map)"
  echo "  # SPDX-License-Identifier: MIT    (CMake, shell, make, Python, Meson)"
  exit 1
fi
echo "spdx-check: all $total source files carry SPDX-License-Identifier: MIT"
