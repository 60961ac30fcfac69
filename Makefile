# Build, test and measure stars_SAO on both Linux targets.
#
#   make setup   install the toolchains and libraries (as root, Debian)
#   make test    configure, build and test the 32-bit and 64-bit modules
#   make bench   time the module against the plain reading and the floor
#   make demo    load the module into the demo host on a synthetic catalogue

PRESETS := linux-x64 linux-x86
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

DEBIAN_PACKAGES := cmake g++ g++-multilib googletest libgtest-dev \
                   libbenchmark-dev libbenchmark-dev:i386 locales
GERMAN_LOCALE   := de_DE.UTF-8

.PHONY: all setup test build bench demo format clean

all: build

# Installs only what is missing, so that `make test` can call it every time.
setup:
	@missing=""; \
	for package in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$package" 2>/dev/null | grep -q "ok installed" || missing="$$missing $$package"; \
	done; \
	need_locale=0; locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$$' || need_locale=1; \
	if [ -z "$$missing" ] && [ $$need_locale = 0 ]; then exit 0; fi; \
	if [ "$$(id -u)" != 0 ]; then \
	  echo "missing:$$missing (German locale needed: $$need_locale); as root run: make setup"; exit 1; \
	fi; \
	set -e; \
	if [ -n "$$missing" ]; then \
	  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386; \
	  apt-get update -q; \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $(DEBIAN_PACKAGES); \
	fi; \
	if [ $$need_locale = 1 ]; then localedef -i de_DE -f UTF-8 $(GERMAN_LOCALE); fi

build: setup
	@set -e; for preset in $(PRESETS); do \
	  cmake --preset $$preset >/dev/null; \
	  cmake --build --preset $$preset -j $(JOBS); \
	done

test: build
	@set -e; for preset in $(PRESETS); do \
	  ctest --preset $$preset -j $(JOBS); \
	done

bench: build
	@set -e; for preset in $(PRESETS); do \
	  echo "== $$preset"; \
	  build/$$preset/bench/stars_sao_bench --benchmark_min_time=2 --benchmark_color=false --benchmark_counters_tabular=true; \
	done

demo: build
	build/linux-x64/tools/demo_host build/linux-x64/stars_SAO.so build/demo

format:
	clang-format -i include/*.h src/*.cpp src/*.hpp tests/*.cpp tests/*.c tests/*.h bench/*.hpp \
	  tests/support/*.cpp tests/support/*.hpp bench/*.cpp tools/*.cpp

clean:
	rm -rf build
