#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of the build under Wine: the emulator that CTest
# and gtest_discover_tests put in front of every Windows test program, and
# the runner of every other Windows program the Makefile and the release
# checks start.  Wine's settings are made here alone, the same whoever
# starts the program (make, ctest, the release checks) and whatever the
# caller's environment holds: the project's own throwaway prefix,
# build/wine-prefix of the source tree (STARS_SAO_WINEPREFIX names another),
# no debug output (the tests read what the programs print), and neither
# Mono nor Gecko offered for installation when the prefix is made.
#   run_under_wine.sh PROGRAM [ARGUMENT]...
#
# Two things make a start under Wine fail now and then when many programs
# start at once, and both are settled here rather than left to chance:
# - A new prefix made by several Wine processes at the same moment: one of
#   them may look for the Wine server's directory before another has made
#   it ("wine: chdir to .../server-...: No such file or directory").  The
#   first caller makes the prefix alone, under a lock, and waits until it
#   is written; the others wait for it.
# - Address-space layout randomisation: Debian's Wine has no preloader to
#   reserve the addresses Windows programs expect, so a randomised mapping
#   sometimes lands on one ("failed to map the shared user data") and the
#   program never starts ("ShellExecuteEx failed: Internal error.").  The
#   program runs with randomisation off for its process tree only.
project=$(cd "$(dirname "$0")/.." && pwd)
WINEPREFIX=${STARS_SAO_WINEPREFIX:-$project/build/wine-prefix}
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

fixed_layout="setarch $(uname -m) --addr-no-randomize"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    '"$fixed_layout"' wineboot --init >&2 && wineserver --wait' ||
    { echo "run_under_wine.sh: could not make the Wine prefix $WINEPREFIX" >&2; exit 125; }
fi

exec $fixed_layout wine "$@"
