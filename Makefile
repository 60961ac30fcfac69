# SPDX-License-Identifier: MIT
# Build, test, measure and package stars_SAO on its six targets.
#
#   make demo    the 64-bit module and stars-probe on a synthetic sample
#                catalogue: summary, check, chart (installs only what that needs)
#   make setup   install the toolchains and libraries (as root, Debian)
#   make check   the 64-bit build and its tests, then format-check: the quick
#                edit-compile-test loop (installs only what that needs: the
#                demo's packages, clang-format and the German locale)
#   make test    configure, build and test the 32-bit and 64-bit modules, the
#                Windows DLLs under Wine, the ARM modules under qemu-user, the
#                six builds against each other, the same under the
#                sanitizers, then fuzz the reader; the host examples, the
#                installed packages, the release archives and their
#                reproducibility; and the format of every C and C++ file;
#                a line per phase says how long it took
#   make native  the 32-bit and 64-bit x86 Linux modules built and tested
#   make arm     the ARM modules (arm64, armhf), cross-built, tested under qemu-user
#   make dist    the release archives and SHA256SUMS in dist/
#   make bench   time every x86 build's call against the floor of reading the
#                file and writing the table, in rounds and as the first call
#                in a fresh process (the DLLs under Wine); every form of the
#                catalogue and the plain stdio reading on Linux; stars-probe's
#                peak memory on hostile inputs; the builds side by side at
#                the end
#   make docs    docs/stars-probe.md from the program, and the chart in the
#                README, as PNG

# The presets that each make target builds, in order, as CMakePresets.json
# lists them (each configure preset's vendor "stars_SAO" "make"; the table:
# cmake -P cmake/list_targets.cmake).  Read when a recipe runs, so after
# setup has installed CMake; a list that cannot be read stops the recipe.
presets_of = $(or $(shell cmake -DMAKE=$(1) -P cmake/list_targets.cmake),$(error the presets of make $(1): cmake -P cmake/list_targets.cmake lists none))
PRESETS           = $(call presets_of,native)
SANITIZER_PRESETS = $(call presets_of,sanitize)
WINDOWS_PRESETS   = $(call presets_of,windows)
ARM_PRESETS       = $(call presets_of,arm)
FUZZ_PRESET       = $(call presets_of,fuzz)

# Every Windows program starts through cmake/run_under_wine.sh, which alone
# sets up Wine (the prefix build/wine-prefix, quiet, no Mono or Gecko): the
# Makefile sets nothing of Wine's.
FUZZ_SECONDS      ?= 120
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

# What `make demo` needs: the 64-bit build and nothing else.  The 32-bit
# x86 build takes Debian's i686 cross compiler, which installs beside the
# ARM ones (g++-multilib would remove them all: they conflict with it).
DEMO_PACKAGES   := cmake g++ googletest libgtest-dev libbenchmark-dev zlib1g-dev
# What `make check` needs: the demo's, clang-format for format-check, and
# locales for the German locale that the tests run under (localedef makes
# it from the sources that package installs), groff-base for the test
# that reads the manual page as man shows it.
CHECK_PACKAGES  := $(DEMO_PACKAGES) clang-format locales groff-base
# What `make test` needs beside: the cross compilers and their targets'
# libraries (zlib of each target, for stars-probe: the i386, arm64 and
# armhf architectures are added to dpkg for them), Wine and qemu-user to
# run what they build, Python with numpy for the Python host, and Meson
# for the host built with it.
DEBIAN_PACKAGES := $(CHECK_PACKAGES) g++-i686-linux-gnu \
                   libbenchmark-dev:i386 pkgconf zip unzip \
                   valgrind libc6-dbg:i386 libasan8:i386 libubsan1:i386 \
                   clang-14 libclang-rt-14-dev librsvg2-bin \
                   g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64 \
                   wine wine64 wine32:i386 \
                   zlib1g-dev:i386 libz-mingw-w64-dev \
                   g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user \
                   zlib1g-dev:arm64 zlib1g-dev:armhf \
                   python3 python3-numpy meson ninja-build
GERMAN_LOCALE   := de_DE.UTF-8

.PHONY: all setup setup-demo setup-check check test build native windows arm cross-check sanitize fuzz bench demo \
        docs examples consumers dist dist-check dist-reproducible format format-check clean

all: build

# Installs only what is missing, so that `make test` can call it every time:
# $(1) the packages, $(2) 1 where the German locale is needed too, $(3) the
# target to run as root.
define install_missing
	@missing=""; \
	for package in $(1); do \
	  dpkg-query -W -f='$${Status}' "$$package" 2>/dev/null | grep -q "ok installed" || missing="$$missing $$package"; \
	done; \
	need_locale=0; \
	if [ $(2) = 1 ]; then locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$$' || need_locale=1; fi; \
	if [ -z "$$missing" ] && [ $$need_locale = 0 ]; then exit 0; fi; \
	if [ "$$(id -u)" != 0 ]; then \
	  echo "missing:$$missing (German locale needed: $$need_locale); as root run: make $(3)"; \
	  echo "  or: apt-get install$$missing"; exit 1; \
	fi; \
	set -e; \
	if [ -n "$$missing" ]; then \
	  for architecture in i386 arm64 armhf; do \
	    case "$(1)" in *:$$architecture*) dpkg --print-foreign-architectures | grep -qx $$architecture || \
	      dpkg --add-architecture $$architecture;; esac; \
	  done; \
	  apt-get update -q; \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi; \
	if [ $$need_locale = 1 ]; then localedef -i de_DE -f UTF-8 $(GERMAN_LOCALE); fi
endef

# Each preset of the list $(1) configured, built and tested.
define configure_build_test
	@set -e; for preset in $(1); do \
	  cmake --preset $$preset >/dev/null; \
	  cmake --build --preset $$preset -j $(JOBS); \
	  ctest --preset $$preset -j $(JOBS); \
	done
endef

setup:
	$(call install_missing,$(DEBIAN_PACKAGES),1,setup)

setup-demo:
	$(call install_missing,$(DEMO_PACKAGES),0,setup-demo)

setup-check:
	$(call install_missing,$(CHECK_PACKAGES),1,setup-check)

build: setup
	@set -e; for preset in $(PRESETS); do \
	  cmake --preset $$preset >/dev/null; \
	  cmake --build --preset $$preset -j $(JOBS); \
	done

# The quick loop: the 64-bit module and its tests, then the format and the
# licence lines; it needs no more than setup-check installs (the tests run
# under the German locale and fail without it).
check: setup-check
	$(call configure_build_test,linux-x64)
	@$(MAKE) --no-print-directory format-check

# Each phase by a make of its own, timed; a failing phase stops the run with
# its exit status.  The phases already run are given to the next ones as -o
# (not to be made again), so that no phase runs twice as another's
# prerequisite (cross-check's windows and arm, examples' build, ...).
TEST_PHASES := setup build native windows arm cross-check sanitize fuzz examples consumers \
               dist dist-check dist-reproducible format-check
test:
	@made=""; for phase in $(TEST_PHASES); do \
	  start=$$(date +%s); \
	  $(MAKE) --no-print-directory $$phase $$made; status=$$?; \
	  echo "phase $$phase: $$(($$(date +%s) - start)) s"; \
	  if [ $$status != 0 ]; then echo "make test: phase $$phase failed"; exit $$status; fi; \
	  made="$$made -o $$phase"; \
	done

# The two x86 Linux builds' tests, run natively (the 32-bit one's host-level
# tests also under valgrind).
native: build
	@set -e; for preset in $(PRESETS); do \
	  ctest --preset $$preset -j $(JOBS); \
	done

# The DLLs, cross-built with mingw-w64 and tested under Wine.
windows: setup
	$(call configure_build_test,$(WINDOWS_PRESETS))

# The ARM modules, cross-built with Debian's cross compilers and tested under
# qemu-user (the toolchain files name cmake/run_under_qemu.sh as the
# emulator); no benchmark, whose timings under qemu would mean nothing.
arm: setup
	$(call configure_build_test,$(ARM_PRESETS))

# One catalogue through every released build (the six of
# cmake/list_targets.cmake's table), each table dump run by its target's
# runner (Wine, qemu-user; the x86 Linux ones as they are): the tables must
# be the same bits as the first build's.
cross-check: build windows arm
	@mkdir -p build/cross-check
	@set -e; \
	cmake -P cmake/list_targets.cmake | grep -v '^#' > build/cross-check/targets; \
	while read -r preset archive format multiarch compiler toolchain runner; do \
	  if [ "$$multiarch" = - ]; then dump=table_dump.exe; module=stars_SAO.dll; \
	  else dump=table_dump; module=stars_SAO.so; fi; \
	  if [ "$$runner" = - ]; then runner=""; fi; \
	  $$runner build/$$preset/tests/cross_build/$$dump build/$$preset/$$module < /dev/null > build/cross-check/$$preset.txt; \
	done < build/cross-check/targets; \
	set -- $$(cut -d' ' -f1 build/cross-check/targets); first=$$1; shift; \
	for preset in "$$@"; do \
	  cmp build/cross-check/$$first.txt build/cross-check/$$preset.txt; \
	done; \
	echo "cross-check: the $$(($$# + 1)) builds give the same $$(sed -n "s/^count //p" build/cross-check/$$first.txt) stars, bit for bit, and the same answers to $$(grep -c "\"" build/cross-check/$$first.txt) damaged files"

# ASan + UBSan on both builds; TSan on the threaded calls (64-bit).
sanitize: setup
	$(call configure_build_test,$(SANITIZER_PRESETS))

# libFuzzer over whole catalogue files for FUZZ_SECONDS, from the committed
# seeds; new inputs go to build/, never into the repository.
FUZZER = build/$(FUZZ_PRESET)/tests/fuzz/catalogue_fuzzer
fuzz: setup
	@cmake --preset $(FUZZ_PRESET) >/dev/null
	@cmake --build --preset $(FUZZ_PRESET) -j $(JOBS)
	@mkdir -p build/$(FUZZ_PRESET)/corpus
	@log=build/$(FUZZ_PRESET)/fuzz.log; \
	$(FUZZER) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -dict=tests/fuzz/catalogue.dict build/$(FUZZ_PRESET)/corpus tests/fuzz/corpus >$$log 2>&1; \
	status=$$?; grep -v -E '^#[0-9]+|Uses: ' $$log | tail -n 20; \
	echo "corpus: $$(ls build/$(FUZZ_PRESET)/corpus | wc -l) inputs"; exit $$status

# One processor for every timed program, where taskset is there (nothing
# needs it): the rounds and the fresh processes then meet the same caches
# and the same processor's lists of free pages, and the first calls in
# fresh processes spread less.  BENCH_CPU picks it, the last by default.
BENCH_CPU ?= $(shell echo $$(($$(nproc 2>/dev/null || echo 1) - 1)))
BENCH_PIN  = $(if $(shell command -v taskset 2>/dev/null),taskset -c $(BENCH_CPU))
BENCH_OUT := build/bench

# Each build's report in $(BENCH_OUT)/PRESET.txt as it is printed, its
# status kept past tee; the catalogues of the Wine runs written and cached
# by the Linux side; at the end the builds side by side (bench/summary.sh).
bench: build windows
	@set -e; mkdir -p $(BENCH_OUT); \
	timed() { out=$$1; shift; \
	  { status=0; $(BENCH_PIN) "$$@" || status=$$?; echo $$status > $$out.status; } | tee $$out.txt; \
	  [ "$$(cat $$out.status)" = 0 ]; }; \
	for preset in $(PRESETS); do \
	  echo "== $$preset"; \
	  timed $(BENCH_OUT)/$$preset build/$$preset/bench/stars_sao_bench; \
	done; \
	build/linux-x64/bench/stars_sao_call_timing --prepare $(BENCH_OUT)/catalogues; \
	for preset in $(WINDOWS_PRESETS); do \
	  echo "== $$preset (under Wine)"; \
	  timed $(BENCH_OUT)/$$preset cmake/run_under_wine.sh build/$$preset/bench/stars_sao_call_timing.exe \
	    build/$$preset/stars_SAO.dll $(BENCH_OUT)/catalogues/; \
	done; \
	rm -rf $(BENCH_OUT)/catalogues; \
	echo "== stars-probe's peak memory"; \
	build/linux-x64/bench/stars_probe_peak_memory build/linux-x64/stars-probe build/linux-x64/stars_SAO.so; \
	echo "== the builds side by side"; \
	bench/summary.sh $(foreach preset,$(PRESETS) $(WINDOWS_PRESETS),$(BENCH_OUT)/$(preset).txt)

# Every host example of examples/, by gcc and clang, 32-bit and 64-bit, C99,
# C++11 and C++20, and with both mingw-w64 compilers under Wine; each run on
# a generated catalogue.
examples: build windows
	@tests/release/examples.sh

# Both Linux trees installed into one prefix, and hosts built against it with
# find_package (examples/cmake_consumer/) and pkg-config.
consumers: build
	@tests/release/consumers.sh

# The release archives, from release trees of their own (no tests), in dist/.
dist: setup
	@JOBS=$(JOBS) packaging/dist.sh

# Each archive unpacked and its module loaded from there by a host.
dist-check: dist build
	@tests/release/check_archives.sh

# The release archives of the commit built again from a clean clone, at a
# longer path: the same bytes.  packaging/dist.sh builds from the work tree,
# so its archives stand for the commit only where every file there is the
# committed one (an uncommitted change would be in dist/ and not in the
# clone); only then does it record the commit, in build/dist/clean-commit.
# Where that record names HEAD (as in `make test`, whose dist phase comes
# first), the one clone is compared with dist/; otherwise two clones are
# built and compared with each other.
dist-reproducible: setup
	@JOBS=$(JOBS) tests/release/reproducible.sh

# A SYNTHETIC sample catalogue, what the module makes of it, and its chart:
# the 64-bit build alone, with only what it needs installed.
PROBE := build/linux-x64/stars-probe
demo: setup-demo
	@cmake --preset linux-x64 >/dev/null
	@cmake --build --preset linux-x64 -j $(JOBS)
	@mkdir -p build/demo
	$(PROBE) sample build/demo --force
	$(PROBE) summary build/demo
	$(PROBE) check build/demo --max 5
	$(PROBE) chart build/demo -o build/demo/sky.svg

# What docs/ holds that the program makes: stars-probe's manual as
# Markdown, and the chart in the README, the sample's default chart,
# rendered to PNG (rsvg-convert, Debian package librsvg2-bin).
docs: build
	@mkdir -p build/demo docs
	$(PROBE) --manual-markdown > docs/stars-probe.md
	$(PROBE) sample build/demo --force
	$(PROBE) chart build/demo -o build/demo/sky.svg
	rsvg-convert -w 1400 build/demo/sky.svg -o docs/sky-chart.png

# Every C and C++ file that git knows of, the header included.
FORMATTED_FILES = $(shell git ls-files '*.c' '*.h' '*.cpp' '*.hpp')

format:
	clang-format -i $(FORMATTED_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMATTED_FILES)
	@echo "format-check: $(words $(FORMATTED_FILES)) files as .clang-format lays them out"
	@tests/release/check_spdx.sh

clean:
	rm -rf build dist
