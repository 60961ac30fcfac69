#!/bin/sh
# SPDX-License-Identifier: MIT
# The report lines of each build's benchmark output ("LABEL: VALUE UNIT",
# as bench/timed_reads.hpp prints them) side by side: a Markdown table, a
# row for each label in the order the outputs first give it, a column for
# each build (named by its file, BUILD.txt), blank where a build has no
# such line.  `make bench` prints it at the end.
#   summary.sh BUILD.txt...
awk '
  FNR == 1 {
    build = FILENAME; sub(/.*\//, "", build); sub(/\.txt$/, "", build)
    builds[++columns] = build
  }
  { sub(/\r$/, "") }
  /^[^:]+: +[0-9.]+ (ms|x|KiB)$/ {
    label = $0; sub(/:.*/, "", label)
    value = $0; sub(/^[^:]+: +/, "", value)
    if (!(label in seen)) { seen[label] = 1; labels[++rows] = label }
    cell[label, build] = value
  }
  END {
    line = "|"; rule = "|---"
    for (c = 1; c <= columns; c++) { line = line " | " builds[c]; rule = rule "|---" }
    print line " |"; print rule "|"
    for (r = 1; r <= rows; r++) {
      line = "| " labels[r]
      for (c = 1; c <= columns; c++) line = line " | " cell[labels[r], builds[c]]
      print line " |"
    }
  }
' "$@"
