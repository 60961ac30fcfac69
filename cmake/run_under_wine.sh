#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of the build under Wine: the emulator that CTest
# and gtest_discover_tests put in front of every Windows test program.  The
# Wine prefix is the project's own throwaway one unless one is set.
project=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$project/build/wine-prefix}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
