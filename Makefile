# Set-up commands for a fresh Debian machine. See README.md.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_ARGS ?=
ifeq ($(CI),true)
CMAKE_ARGS += -DRANKLIST_WERROR=ON
endif

.PHONY: all build test demo install clean test-sanitize fuzz bench

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_ARGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B build-sanitize $(GENERATOR) -DRANKLIST_WERROR=OFF -DRANKLIST_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Release build, boards of 500, 100,000 and 1,000,000 users, figures side by side.
bench:
	bash bench/run.sh build-bench

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench

# ---- Windows: cross-compiled with mingw-w64, tested under wine (a wine prefix of its own in
# the build folder, see scripts/wine.sh) ----
WINDOWS_BUILD ?= build-windows
WINDOWS_PROGRAMS := qsort_tool mkusers $(if $(wildcard src/platform/windows),ranklist)
.PHONY: windows test-windows dist-windows clean-windows

$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(CMAKE_ARGS)

# build-windows/bin/ranklist.exe, QSORT.exe and mkusers.exe.
windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target $(WINDOWS_PROGRAMS)

# The cross build with every unit test, each run under wine through ctest.
test-windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	bash scripts/wine.sh $(WINDOWS_BUILD) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# A zip of the three programs with README.TXT and LICENSE.TXT (CR LF).
dist-windows: windows
	bash scripts/dist_windows.sh $(WINDOWS_BUILD)

clean-windows:
	rm -rf $(WINDOWS_BUILD)
