# Build, test and demo commands. ./setup installs what they need first. See README.md.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_ARGS ?=
ifeq ($(CI),true)
CMAKE_ARGS += -DRANKLIST_WERROR=ON
endif

.PHONY: all build build-tests test demo install clean test-sanitize fuzz bench picture deb test-deb

all: build

# configure,TESTS: configures $(BUILD) with the tests ON or OFF. A configure that fails
# takes its cache with it, so that the next command configures afresh instead of building
# from a half-made folder.
# An existing folder keeps its generator.
configure = cmake -S . -B $(BUILD) $$(test -f $(BUILD)/CMakeCache.txt || echo '$(GENERATOR)') \
	  $(CMAKE_ARGS) -DBUILD_TESTING=$(1) || \
	  { status=$$?; rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles; exit $$status; }

# The programs alone need only make, cmake and g++: a new folder is configured without the
# tests. A folder that has them keeps them.
build:
	@test -f $(BUILD)/CMakeCache.txt || $(call configure,OFF)
	cmake --build $(BUILD) -j $(JOBS)

# The same folder with the tests (GoogleTest and GoogleMock) turned on.
build-tests:
	@grep -qx 'BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || $(call configure,ON)
	cmake --build $(BUILD) -j $(JOBS)

test: build-tests
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

# docs/bulletin.png: the demo board's colour bulletin as ansilove draws it (code page 437
# font, 9-pixel cells); docs/page.png: the same run's page (--html) in headless chromium.
# Remake them when the bulletin's layout changes.
picture: build
	bash scripts/demo.sh $(BUILD) >/dev/null
	ansilove -q -t ans -b 9 -o docs/bulletin.png $(BUILD)/demo-board/BLT5C
	cd $(BUILD)/demo-board && ../bin/ranklist --html page.html >/dev/null
	rm -rf $(BUILD)/chromium-profile && mkdir $(BUILD)/chromium-profile
	chromium --headless --disable-gpu --disable-quic --no-first-run \
	  --disable-background-networking --disable-component-update --disable-sync \
	  --user-data-dir=$(abspath $(BUILD))/chromium-profile $$([ "$$(id -u)" = 0 ] && echo --no-sandbox) \
	  --hide-scrollbars --window-size=760,360 --screenshot=$(abspath docs/page.png) \
	  file://$(abspath $(BUILD))/demo-board/page.html
	rm -rf $(BUILD)/chromium-profile

PREFIX ?= /usr/local
# The programs go in stripped of their debugging information (build/bin keeps it).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package, $(DEB_BUILD)/ranklist_VERSION_ARCH.deb, checked with lintian (see
# scripts/make_deb.sh); test-deb installs it into a fresh minimal Debian root (as root, with
# the network) and ranks a board there.
DEB_BUILD ?= build-deb
deb:
	JOBS=$(JOBS) bash scripts/make_deb.sh $(DEB_BUILD)

test-deb: deb
	bash scripts/deb_root_test.sh $(DEB_BUILD)/ranklist_*.deb

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B build-sanitize $(GENERATOR) -DRANKLIST_WERROR=OFF -DRANKLIST_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Release build, boards of 500, 100,000 and 1,000,000 users, figures side by side.
bench:
	bash bench/run.sh build-bench

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench build-windows $(DEB_BUILD)

# ---- Windows: cross-compiled with mingw-w64, tested under wine (a wine prefix of its own in
# the build folder, see scripts/wine.sh) ----
WINDOWS_BUILD ?= build-windows
WINDOWS_PROGRAMS := ranklist qsort_tool mkusers
.PHONY: windows test-windows dist-windows clean-windows

$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=ON $(CMAKE_ARGS)

# build-windows/bin/ranklist.exe, QSORT.exe and mkusers.exe.
windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target $(WINDOWS_PROGRAMS)

# The cross build with every unit test, each run under wine through ctest.
test-windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	bash scripts/wine.sh $(WINDOWS_BUILD) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# A zip of the three programs with README.TXT and LICENSE.TXT (CR LF).
dist-windows: windows
	bash scripts/dist_windows.sh $(WINDOWS_BUILD)

clean-windows:
	rm -rf $(WINDOWS_BUILD)
