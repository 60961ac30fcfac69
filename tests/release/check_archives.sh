#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist-check: each archive of `make dist` unpacked into a fresh folder
# and used from there as a host author would: a host (its examples/) built by the
# target's compiler with the archive's own pkg-config flags (Linux) or its
# header (Windows), loading the archive's module, run natively or under
# Wine or qemu-user, on a generated catalogue; stars-probe too, with the
# module it finds by itself, and the version that the module states.  Each
# must read every star.  No binary in an archive may carry debug
# information: each names its debug file, which the target's debug
# archive holds; each is built with the hardening flags
# (tests/check_hardening.cmake).  Every link of the archive's Markdown
# files leads to a file in the archive.  The source archive is the files
# of the commit it names, and CHANGELOG.md's newest entry is the
# archives' version, dated.
set -eu
cd "$(dirname "$0")/../.."
. tests/release/compilers.sh
top=$(pwd)
out=$top/build/dist-check
rm -rf "$out"
mkdir -p "$out/catalogue"
records=700
build/linux-x64/stars-probe sample "$out/catalogue" --count $records --seed 11 --force >/dev/null

fail() { echo "dist-check: FAILED: $*"; exit 1; }
[ -f dist/SHA256SUMS ] || fail "no dist/SHA256SUMS: run make dist first"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS"

# No binary of the unpacked archive $2 carries debug information: readelf
# lists each ELF file's sections, objdump each PE file's (the binutils'
# own objdump reads both PE formats); a .debug_* section, or a binary whose
# sections cannot be read, fails.
check_stripped() {
  binaries=0
  for file in $(find "$2" -type f | LC_ALL=C sort); do
    case $(od -A n -t x1 -N 4 "$file" | tr -d ' ') in
      7f454c46) sections=$(readelf -S -W "$file") || fail "$1: readelf cannot read ${file#$2/}" ;;
      4d5a*) sections=$(objdump -h "$file") || fail "$1: objdump cannot read ${file#$2/}" ;;
      *) continue ;;
    esac
    debug=$(printf '%s\n' "$sections" | grep -o '\.debug_[A-Za-z_.]*' | sort -u | tr '\n' ' ')
    [ -z "$debug" ] || fail "$1: ${file#$2/} carries debug information: $debug"
    binaries=$((binaries + 1))
  done
  [ $binaries -gt 0 ] || fail "$1 holds no binary"
  echo "dist-check: $(basename "$1"): $binaries binaries, none with a .debug_* section"
}

# The debug archive of the unpacked release archive $2 (the archive $1),
# unpacked into $3: the same one folder, holding for each binary of $2 its
# debug information at the same path with .debug added (and nothing else),
# which the binary's .gnu_debuglink names with its CRC-32; an ELF binary
# and its debug file have the same build ID.  $4 is the target's objcopy.
check_debug_archive() {
  debug_archive=$(echo "$1" | sed 's/\.\(tar\.gz\|zip\)$/-debug.&/; s/-debug\.\./-debug./')
  [ -f "$debug_archive" ] || fail "no debug archive $debug_archive for $1"
  mkdir -p "$3"
  case $debug_archive in
    *.tar.gz) tar -xzf "$debug_archive" -C "$3" ;;
    *.zip) unzip -q "$debug_archive" -d "$3" ;;
  esac
  [ "$(ls "$3")" = "$(basename "$2")" ] || fail "$debug_archive does not hold the one folder $(basename "$2")"
  expected=""
  for file in $(find "$2" -type f | LC_ALL=C sort); do
    case $(od -A n -t x1 -N 4 "$file" | tr -d ' ') in 7f454c46|4d5a*) ;; *) continue ;; esac
    relative=${file#$2/}
    debug="$3/$(basename "$2")/$relative.debug"
    expected="$expected $relative.debug"
    [ -f "$debug" ] || fail "$debug_archive has no $relative.debug for $relative"
    objdump -h "$debug" | grep -q '\.debug_info' || fail "$debug_archive: $relative.debug holds no .debug_info"
    rm -f "$out/debuglink"
    "$4" --dump-section ".gnu_debuglink=$out/debuglink" "$file" "$out/dumped" 2>/dev/null ||
      fail "$1: $relative has no .gnu_debuglink"
    linked=$(tr '\0' '\n' < "$out/debuglink" | head -n 1)
    [ "$linked" = "$(basename "$relative").debug" ] || fail "$1: $relative links to '$linked'"
    linked_crc=$(tail -c 4 "$out/debuglink" | od -A n -t u4 | tr -d ' ')
    file_crc=$(gzip -c < "$debug" | tail -c 8 | head -c 4 | od -A n -t u4 | tr -d ' ')
    [ "$linked_crc" = "$file_crc" ] || fail "$1: $relative's debug link has CRC $linked_crc, $relative.debug is $file_crc"
    case $(od -A n -t x1 -N 4 "$file" | tr -d ' ') in
      7f454c46)
        id=$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')
        [ -n "$id" ] && [ "$id" = "$(readelf -n "$debug" | sed -n 's/^ *Build ID: //p')" ] ||
          fail "$1: $relative and $relative.debug have not the same build ID ('$id')" ;;
    esac
  done
  held=$(cd "$3/$(basename "$2")" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  [ "$held" = "$(printf '%s\n' $expected | LC_ALL=C sort | tr '\n' ' ')" ] ||
    fail "$debug_archive holds $held, not the debug files of the binaries:$expected"
  echo "dist-check: $(basename "$debug_archive"): the debug file of each binary, linked by name and CRC"
}

# Every binary of the unpacked archive $2 (from the release tree $3) built
# with the hardening flags: tests/check_hardening.cmake on the archived
# file, with the release tree's unstripped one for its symbols, read by the
# tree's own binutils.
check_hardened() {
  cache="$3/CMakeCache.txt"
  tool() { sed -n "s/^CMAKE_$1:FILEPATH=//p" "$cache"; }
  system=$(sed -n 's/^set(CMAKE_SYSTEM_NAME "\(.*\)")$/\1/p' "$3"/CMakeFiles/*/CMakeSystem.cmake | head -n 1)
  processor=$(sed -n 's/^set(CMAKE_SYSTEM_PROCESSOR "\(.*\)")$/\1/p' "$3"/CMakeFiles/*/CMakeSystem.cmake | head -n 1)
  for file in $(find "$2" -type f | LC_ALL=C sort); do
    case $(od -A n -t x1 -N 4 "$file" | tr -d ' ') in 7f454c46|4d5a*) ;; *) continue ;; esac
    case $file in *.so|*.dll) function=orvane_stars_table_read ;; *) function=main ;; esac
    cmake -DBINARY="$file" -DSYMBOLS="$3/$(basename "$file")" -DFUNCTION=$function -DSYSTEM="$system" \
          -DPROCESSOR="$processor" -DNM="$(tool NM)" -DREADELF="$(tool READELF)" -DOBJDUMP="$(tool OBJDUMP)" \
          -P tests/check_hardening.cmake > "$out/hardening.log" 2>&1 ||
      { cat "$out/hardening.log"; fail "$1: ${file#$2/} is not hardened"; }
    echo "dist-check: $(basename "$1"): ${file#$2/}: $(sed -n 's/^-- [^:]*: //p' "$out/hardening.log")"
  done
}

# Every relative link of the Markdown files of the unpacked archive $2
# leads to a file that the archive holds.
check_links() {
  links=0
  for page in $(find "$2" -name '*.md' | LC_ALL=C sort); do
    for target in $(grep -o '\](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//'); do
      case $target in ''|http://*|https://*|mailto:*) continue ;; esac
      [ -e "$(dirname "$page")/$target" ] ||
        fail "$1: ${page#$2/} links to $target, which the archive does not hold"
      links=$((links + 1))
    done
  done
  echo "dist-check: $(basename "$1"): $links links of its Markdown files, each to a file in it"
}

# THIRD-PARTY-NOTICES of the unpacked archive $2 (from the release tree $3)
# names, for each binary, every component it contains, and holds those
# components' licence texts.  What a binary contains is found here apart
# from the link maps that the notices come from: the release tree's binary
# (first shown to be the archived one: stripped as make dist strips, the
# same bytes) is read for the symbols it defines, by the target's nm, and
# the archived one for the libraries it needs at run time (ELF NEEDED, PE
# imports).
check_notices() {
  notices="$2/THIRD-PARTY-NOTICES"
  [ -f "$notices" ] || fail "$1 has no THIRD-PARTY-NOTICES"
  nm_tool=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' "$3/CMakeCache.txt")
  strip_tool=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$3/CMakeCache.txt")
  objcopy_tool=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$3/CMakeCache.txt")
  for file in $(find "$2" -type f | LC_ALL=C sort); do
    magic=$(od -A n -t x1 -N 4 "$file" | tr -d ' ')
    case $magic in 7f454c46|4d5a*) ;; *) continue ;; esac
    relative=${file#$2/}
    built="$3/$(basename "$file")"
    [ -f "$built" ] || fail "$1: no $built in the release tree for $relative"
    case $file in
      *.so|*.dll) SOURCE_DATE_EPOCH=0 "$strip_tool" --strip-unneeded -o "$out/stripped" "$built" ;;
      *) SOURCE_DATE_EPOCH=0 "$strip_tool" --strip-all -o "$out/stripped" "$built" ;;
    esac
    # with the link to its debug file, as make dist adds it
    (cd "$4/$(dirname "$relative")" &&
       SOURCE_DATE_EPOCH=0 "$objcopy_tool" "--add-gnu-debuglink=$(basename "$relative").debug" "$out/stripped")
    cmp -s "$out/stripped" "$file" || fail "$1: $relative is not $built stripped, linked to its debug file"

    # Defined symbols, without the leading underscore of 32-bit Windows.
    symbols=$("$nm_tool" --defined-only "$built" | awk '{ print $NF }')
    case $magic in
      4d5a*) objdump -f "$built" | grep -q 'pei-i386' && symbols=$(printf '%s\n' "$symbols" | sed 's/^_//')
             needed=$(objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p') ;;
      *) needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') ;;
    esac
    has() { printf '%s\n' "$symbols" | grep -q -E -x "$1"; }
    needs() { printf '%s\n' "$needed" | grep -q -i -E -x "$1"; }
    expected=""
    # The library's own code (not the templates of its headers, which the
    # project's objects instantiate): the C++ runtime's entry points,
    # operator new and delete, std::exception, the stream set-up.
    if has '__gxx_personality_(v0|sj0|seh0)|__cxa_[a-z_]+|_Zn[wa][jmy].*|_Zd[la]Pv.*|_ZTISt9exception|_ZNSt8ios_base4InitC[12]Ev' ||
       needs 'libstdc\+\+[-.].*'; then expected="$expected libstdc++"; fi
    if has '_Unwind_[A-Za-z]+|__gcc_(de)?register_frame|__(u?div|u?mod)di3|__popcount[sd]i2|__emutls_get_address|___?chkstk(_ms)?|(de)?register_tm_clones|__do_global_dtors_aux|frame_dummy' ||
       needs 'libgcc_s.*'; then expected="$expected libgcc"; fi
    if has 'inflate|deflate|crc32|adler32|zlibVersion' || needs 'libz\.so.*|zlib1\.dll'; then
      expected="$expected zlib"; fi
    case $magic in
      4d5a*)
        if has 'pthread_[a-z_]+' || needs 'libwinpthread-1\.dll'; then expected="$expected winpthreads"; fi
        if has 'mainCRTStartup|WinMainCRTStartup|DllMainCRTStartup|_pei386_runtime_relocator|__mingw_[A-Za-z_]+'; then
          expected="$expected mingw-w64-runtime"; fi ;;
    esac
    [ -n "$expected" ] || fail "$1: $relative shows no component at all (is its symbol table gone?)"
    listed=$(sed -n "s|^  $relative: ||p" "$notices")
    [ -n "$listed" ] || fail "$1: THIRD-PARTY-NOTICES has no line for $relative"
    for component in $expected; do
      printf '%s\n' "$listed" | tr ',' '\n' | sed 's/^ *//' | grep -q -F -x "$component" ||
        fail "$1: THIRD-PARTY-NOTICES does not name $component for $relative (it names: $listed)"
      grep -q -F -x "Component: $component" "$notices" ||
        fail "$1: THIRD-PARTY-NOTICES has no section for $component"
      case $component in
        libstdc++|libgcc) texts="GCC RUNTIME LIBRARY EXCEPTION|GNU GENERAL PUBLIC LICENSE" ;;
        zlib) texts="Jean-loup Gailly and Mark Adler" ;;
        winpthreads) texts="mingw-w64-libraries/winpthreads" ;;
        mingw-w64-runtime) texts="ZPL-2.1|mingw-w64-crt" ;;
      esac
      echo "$texts" | tr '|' '\n' | while read -r text; do
        grep -q -F "$text" "$notices" || fail "$1: THIRD-PARTY-NOTICES lacks \"$text\" for $component"
      done
    done
    echo "dist-check: $(basename "$1"): $relative:$expected, each named with its licence"
  done
}

# The released targets (cmake/list_targets.cmake): preset, archive suffix
# and format, multiarch directory ("-": Windows), the host C compiler, the
# toolchain file and the runner ("-": none; the runner may hold its own
# arguments).
targets=$(cmake -P cmake/list_targets.cmake)
checked=0
printf '%s\n' "$targets" | grep -v '^#' | {
  while read -r preset suffix format multiarch host_cc toolchain runner; do
    host_cc=$(compiler "$host_cc")
    archive=$(ls dist/stars_SAO-*-"$suffix.$format" 2>/dev/null) || fail "no archive for $preset in dist/"
    name=$(basename "$archive" ".$format")
    unpacked="$out/$suffix"
    mkdir -p "$unpacked"
    case $format in
      tar.gz) tar -xzf "$archive" -C "$unpacked" ;;
      zip) unzip -q "$archive" -d "$unpacked" ;;
    esac
    [ "$(ls "$unpacked")" = "$name" ] || fail "$archive does not hold the one folder $name"
    root="$unpacked/$name"
    for file in README.md LICENSE include/orvane_stars_table.h $(git ls-files docs); do
      [ -f "$root/$file" ] || fail "$archive has no $name/$file"
    done

    check_stripped "$archive" "$root"
    objcopy_tool=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "build/dist/$preset/CMakeCache.txt")
    check_debug_archive "$archive" "$root" "$out/$suffix-debug" "$objcopy_tool"
    check_notices "$archive" "$root" "build/dist/$preset" "$out/$suffix-debug/$name"
    check_hardened "$archive" "$root" "build/dist/$preset"
    check_links "$archive" "$root"

    # The documents and examples; the README at the top is the archive's own
    # (the installed one), and every path that it names is in the archive.
    # (README-<multiarch>.md from a Linux tree that installs no stars-probe).
    readme=share/doc/stars_SAO/README.md
    notices=share/doc/stars_SAO/THIRD-PARTY-NOTICES
    if [ "$multiarch" != - ] && [ ! -f "$root/bin/stars-probe" ]; then
      readme=share/doc/stars_SAO/README-$multiarch.md
      notices=share/doc/stars_SAO/THIRD-PARTY-NOTICES-$multiarch
    fi
    for file in $(git ls-files examples) $readme $notices share/doc/stars_SAO/LICENSE share/doc/stars_SAO/CHANGELOG.md; do
      [ -f "$root/$file" ] || fail "$archive has no $name/$file"
    done
    cmp -s "$root/README.md" "$root/$readme" || fail "$archive: README.md is not $readme"
    cmp -s "$root/THIRD-PARTY-NOTICES" "$root/$notices" || fail "$archive: THIRD-PARTY-NOTICES is not $notices"
    ! cmp -s "$root/README.md" README.md || fail "$archive: README.md is the repository's README"
    named=$(grep -oE '(^|[^A-Za-z0-9_.-])(bin|lib|include|share|docs|examples)/[A-Za-z0-9_./+-]*' "$root/README.md" |
              sed -E 's/^[^a-z]//; s/[.]+$//' | LC_ALL=C sort -u)
    [ -n "$named" ] || fail "$archive: its README.md names no path"
    for path in $named; do
      [ -e "$root/$path" ] || fail "$archive: README.md names $path, which the archive does not hold"
    done
    echo "dist-check: $name: README.md, the archive's own, names $(echo "$named" | wc -l) paths, each there"

    if [ "$multiarch" = - ]; then
      host="$out/$suffix-host.exe"
      module="$root/bin/stars_SAO.dll"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror -I"$root/include" \
        "$root/examples/stars_host_windows.c" -o "$host" || fail "building a host on $archive"
    else
      host="$out/$suffix-host"
      pc_path="$root/lib/$multiarch/pkgconfig"
      module=$(PKG_CONFIG_PATH="$pc_path" pkg-config --variable=module stars_SAO) ||
        fail "$archive: pkg-config finds no stars_SAO in lib/$multiarch/pkgconfig"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror $(PKG_CONFIG_PATH="$pc_path" pkg-config --cflags stars_SAO) \
        -DSTARS_SAO_MODULE="\"$module\"" "$root/examples/stars_host.c" -o "$host" -ldl ||
        fail "building a host with $archive's pkg-config flags"
    fi
    [ -f "$module" ] || fail "$archive has no module at $module"
    [ "$runner" = - ] && runner=""
    # The Linux hosts load the module that pkg-config named, by default.
    module_argument=$module
    [ "$multiarch" = - ] || module_argument=""
    printed=$($runner "$host" "$out/catalogue/" $module_argument 2>"$out/$suffix-host.err" | tr -d '\r')
    [ "$printed" = "stars: $records" ] ||
      { cat "$out/$suffix-host.err"; fail "$archive: the host printed '$printed', not 'stars: $records'"; }
    echo "dist-check: $name: a $host_cc host loaded ${module#$root/}: $printed"

    # examples/cmake_consumer built against the archive with find_package, by
    # the target's toolchain, and run with the module that its build copied
    # beside it ($<TARGET_FILE:stars_SAO::module>).
    consumer="$out/$suffix-cmake"
    toolchain_option=""
    [ "$toolchain" = - ] || toolchain_option="--toolchain=$top/$toolchain"
    cmake -S "$root/examples/cmake_consumer" -B "$consumer" $toolchain_option -DCMAKE_PREFIX_PATH="$root" \
          > "$consumer.log" 2>&1 && cmake --build "$consumer" >> "$consumer.log" 2>&1 ||
      { cat "$consumer.log"; fail "$archive: building examples/cmake_consumer against it"; }
    copy="$consumer/$(basename "$module")"
    cmp "$module" "$copy" || fail "$archive: examples/cmake_consumer put no copy of ${module#$root/} beside its host"
    # (by its name, which Windows looks up in the program's folder first; by
    # ./ on Linux, where dlopen looks up a bare name on the library path)
    if [ "$multiarch" = - ]; then consumer_host=$consumer/stars_host.exe; copy_name=$(basename "$copy")
    else consumer_host=$consumer/stars_host; copy_name=./$(basename "$copy"); fi
    printed=$(cd "$consumer" && ${runner:+$top/$runner} "$consumer_host" "$out/catalogue/" "$copy_name" 2>"$consumer.err" | tr -d '\r')
    [ "$printed" = "stars: $records" ] ||
      { cat "$consumer.err"; fail "$archive: examples/cmake_consumer's host printed '$printed' with the copy beside it"; }
    echo "dist-check: $name: examples/cmake_consumer built against it, with the module copied beside the host: $printed"

    # The version in the module's file: a Linux module's note, which strings
    # shows too (the DLL's version record is read by stars-probe below).
    version=${name#stars_SAO-}
    version=${version%-$suffix}
    if [ "$multiarch" != - ]; then
      strings "$module" | grep -q -x "stars_SAO $version" ||
        fail "$archive: strings finds no 'stars_SAO $version' in ${module#$root/}"
      echo "dist-check: $name: ${module#$root/} states its version: stars_SAO $version"
    fi

    # stars-probe, where the archive has one, with the module it finds
    # itself; and the version of the archive's module, as it states it.
    probes=0
    for probe in "$root/bin/stars-probe" "$root/bin/stars-probe.exe"; do
      [ -f "$probe" ] || continue
      probes=$((probes + 1))
      count=$($runner "$probe" summary "$out/catalogue" 2>"$out/$suffix-probe.err" | tr -d '\r' | sed -n 's/^count: //p')
      [ "$count" = $records ] ||
        { cat "$out/$suffix-probe.err"; fail "$archive: ${probe#$root/} with its default module counted '$count'"; }
      echo "dist-check: $name: ${probe#$root/}, its default module: count $count"
      stated=$($runner "$probe" --version --module "$module" 2>"$out/$suffix-probe.err" | tr -d '\r' |
                 sed -n 's/^module version: //p')
      [ "$stated" = "$version" ] ||
        { cat "$out/$suffix-probe.err"; fail "$archive: ${probe#$root/} --version --module gave '$stated', not $version"; }
      echo "dist-check: $name: ${probe#$root/} --version --module ${module#$root/}: module version $stated"
      # A Linux stars-probe starts wherever the module loads: no glibc symbol
      # version above the module's, glibc's own libraries only (read by the
      # target's binutils).
      [ "$probe" = "$root/bin/stars-probe" ] || continue
      cache="build/dist/$preset/CMakeCache.txt"
      cmake -DMODULE="$probe" -DOBJDUMP="$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$cache")" \
            -DREADELF="$(sed -n 's/^CMAKE_READELF:FILEPATH=//p' "$cache")" -P tests/check_glibc_versions.cmake \
        >"$out/$suffix-probe-glibc.log" 2>&1 ||
        { cat "$out/$suffix-probe-glibc.log"; fail "$archive: bin/stars-probe needs more than glibc 2.17 gives"; }
      echo "dist-check: $name: bin/stars-probe: $(sed -n 's/^-- .*: //p' "$out/$suffix-probe-glibc.log" | paste -sd ';' -)"
    done
    # Every archive but the 32-bit x86 Linux one (whose tree shares a prefix
    # with the x86-64 one) carries stars-probe.
    [ "$suffix" = linux-i686 ] || [ $probes = 1 ] || fail "$archive holds no stars-probe"
    checked=$((checked + 1))
  done
  echo "dist-check: $checked archives unpacked, each module loaded from its folder"
}

# The source archive: git archive of a commit (its name in the tar's
# global header), holding that commit's files, and those alone, in one
# folder stars_SAO-VERSION, VERSION the header's at that commit.
source_archives=$(ls dist/stars_SAO-*.tar.gz | grep -v -E -e '-(linux|windows)-' || true)
[ "$(echo "$source_archives" | wc -w)" = 1 ] || fail "not one source archive in dist/: $source_archives"
commit=$(gzip -dc "$source_archives" | git get-tar-commit-id) || fail "$source_archives names no commit"
version=$(git show "$commit:include/orvane_stars_table.h" |
            sed -n 's/^#define ORVANE_STARS_TABLE_VERSION_[A-Z]* \([0-9]*\)$/\1/p' | paste -sd. -)
[ "$(basename "$source_archives")" = "stars_SAO-$version.tar.gz" ] ||
  fail "$source_archives is not named stars_SAO-$version.tar.gz, the version of $commit"
held=$(tar -tzf "$source_archives" | grep -v '/$' | LC_ALL=C sort)
[ "$held" = "$(git ls-tree -r --name-only "$commit" | sed "s|^|stars_SAO-$version/|" | LC_ALL=C sort)" ] ||
  fail "$source_archives does not hold exactly the files of $commit"
echo "dist-check: $(basename "$source_archives"): the $(echo "$held" | wc -l) files of $commit"

# CHANGELOG.md's newest entry is the archives' version, with its date.
newest=$(git show "$commit:CHANGELOG.md" | sed -n 's/^## //p' | head -n 1)
echo "$newest" | grep -q -x "$version - [0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}" ||
  fail "CHANGELOG.md's newest entry is '$newest', not '$version - YYYY-MM-DD'"
echo "dist-check: CHANGELOG.md: the newest entry is $newest"
