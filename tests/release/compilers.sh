# SPDX-License-Identifier: MIT
# Sourced by the release checks: the command that runs a compiler named in
# their tables (the 32-bit Linux ones are Debian's i686 cross compilers,
# g++-i686-linux-gnu), or a message that says how to install it.
compiler() {
  if command -v "$1" >/dev/null 2>&1; then echo "$1"; return; fi
  echo "release check: $1 is not installed; as root run: make setup" >&2
  echo false
}
