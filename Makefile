# KORVADEN: build, run and test.
#   make        build everything (program, tools, data, demo game directory)
#   make run    build, then start the editor in build/demo/ (options in ARGS=...)
#   make test   build, then run the whole test suite
#   make test SANITIZE=1   the same, built with ASan and UBSan in build-san/
#   make fuzz   the fuzz targets of fuzz/ (clang, build-fuzz/), FUZZ_SECONDS each
#   make soak   long random sessions over every screen (build-san/), SEEDS of them
#   make lint   clang-tidy (.clang-tidy) over the program, tests, tools and benchmarks
#   make windows       the 64-bit Windows program build-win/korvaden.exe (MinGW-w64)
#   make test-windows  the Windows program and its tests, run under Wine
#   make dist   the release archives for Windows, Linux and the browser in build/dist/
#   make web        the program for the browser: a static site in build-web/site/
#   make serve-web  builds it, then serves it on http://127.0.0.1:8640/ for trying it
#   make test-web   builds it, then drives it in Chromium (the browser tests)

PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev googletest libbenchmark-dev nasm dosbox xvfb xdotool x11-apps netpbm clang clang-tidy
# Only for the Windows program, its tests under Wine and the release
# archives, so that `make run` and `make test` stay without them: the
# cross compiler and Wine are large. dpkg-dev unpacks the source packages
# of SDL2 and libpng; python3 writes the archives.
WIN_PACKAGES := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev python3
# Only for the browser's program and its tests: emscripten, and Chromium,
# which the tests drive through playwright-core (from npm, into
# tests/web/node_modules; it downloads no browser of its own). Node.js and
# npm are the machine's own, Debian's or not: they are not asked for here.
WEB_PACKAGES := emscripten chromium dpkg-dev python3

# Warnings are errors (KOR_WERROR) in the suite's builds: make test, the
# sanitized builds and the fuzz build. A plain `make` or `make run` leaves
# the setting as the build directory has it: off, unless a `make test` there
# has turned it on.
ifeq ($(SANITIZE),1)
BUILD ?= build-san
CMAKE_FLAGS += -DKOR_SANITIZE=ON
WERROR ?= ON
else
BUILD ?= build
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

WIN_BUILD ?= build-win
DIST_BUILD ?= build-dist
WEB_BUILD ?= build-web
WEB_PORT ?= 8640
WIN_CMAKE_FLAGS := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/mingw-w64-x86_64.cmake \
  -DKOR_NATIVE_BUILD=$(abspath $(BUILD)) -DKOR_WIN_TESTS=ON -DKOR_WERROR=ON

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SEEDS ?= 100

.PHONY: all deps deps-windows deps-web configure run test lint bench fuzz fuzz-build soak windows test-windows linux-release dist web serve-web test-web clean

all: configure
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES)"

deps-windows:
	@$(MAKE) --no-print-directory install-packages WANTED="$(WIN_PACKAGES)"

deps-web:
	@$(MAKE) --no-print-directory install-packages WANTED="$(WEB_PACKAGES)"

.PHONY: install-packages
install-packages:
	@missing=""; \
	for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq$$missing || exit 1; \
	  else \
	    echo "Some packages are missing. Install them with:"; \
	    echo "  sudo apt-get install$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS) $(if $(WERROR),-DKOR_WERROR=$(WERROR)); \
	elif [ -n "$(WERROR)" ] && ! grep -qx 'KOR_WERROR:BOOL=$(WERROR)' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DKOR_WERROR=$(WERROR); \
	fi

# The editor's own exit codes 0 to 3 (quit, Esc, font, graphics) are no
# failure of make's. Options go in ARGS, e.g. make run ARGS="/LANGUAGE ENGLISH".
run: all
	@cd $(BUILD)/demo && ../korvaden $(ARGS); code=$$?; [ $$code -le 3 ] || exit $$code

# The whole suite once. Only the tests labelled live (the real-window and
# terminal tests, which work a live X server and a pseudo-terminal) get a
# second run, and the output says so; any other failure fails the run at
# once.
test: WERROR := ON
test: all
	tools/run_tests.sh $(BUILD) $(JOBS)

# clang-tidy needs the compile database and the generated header of the
# message numbers, not a build.
lint: configure
	cmake --build $(BUILD) -j $(JOBS) --target kor_message_numbers -- --no-print-directory
	tools/lint.sh $(BUILD) $(JOBS)

bench: all
	@for b in $(BUILD)/bench/*; do echo "== $$b"; $$b; done
	@echo "== bench/window_cpu.sh"; bench/window_cpu.sh $(BUILD)/korvaden $(BUILD)/demo

# The fuzz build is one of its own, with clang; the runs keep their corpora
# in $(FUZZ_BUILD)/fuzz/corpus/ from one run to the next.
fuzz-build: deps
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G "Unix Makefiles" -DKOR_FUZZ=ON -DKOR_WERROR=ON; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS) -- --no-print-directory

fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

soak:
	$(MAKE) all SANITIZE=1
	tools/soak.sh build-san $(SEEDS)

# The Windows program: SDL2 and libpng built once for it (tools/deps.sh,
# kept in $(WIN_BUILD)/deps), the data files and the icon from the native
# build, then korvaden.exe.
windows: configure deps-windows
	cmake --build $(BUILD) -j $(JOBS) --target kor_data kor_icon -- --no-print-directory
	tools/deps.sh $(WIN_BUILD)/deps cmake/toolchains/mingw-w64-x86_64.cmake $(JOBS)
	@if [ ! -f $(WIN_BUILD)/CMakeCache.txt ]; then cmake -S . -B $(WIN_BUILD) -G "Unix Makefiles" $(WIN_CMAKE_FLAGS); fi
	cmake --build $(WIN_BUILD) -j $(JOBS) --target korvaden -- --no-print-directory

# Its tests under Wine: the in-process ones (kortests.exe) and the
# end-to-end ones of the native runner against korvaden.exe.
test-windows: windows
	cmake --build $(WIN_BUILD) -j $(JOBS) --target kortests -- --no-print-directory
	cmake --build $(BUILD) -j $(JOBS) --target e2etests -- --no-print-directory
	windows/test.sh $(WIN_BUILD) $(BUILD) $(JOBS)

# The Linux program of the release, $(DIST_BUILD)/korvaden: SDL2 and libpng
# built once for it as for Windows (tools/deps.sh, kept in
# $(DIST_BUILD)/deps), linked statically with zlib and the C++ runtime.
linux-release: deps deps-windows
	tools/deps.sh $(DIST_BUILD)/deps native $(JOBS)
	@if [ ! -f $(DIST_BUILD)/CMakeCache.txt ]; then cmake -S . -B $(DIST_BUILD) -G "Unix Makefiles" \
	  -DKOR_STATIC_DEPS=$(abspath $(DIST_BUILD))/deps/prefix -DKOR_TESTS=OFF; fi
	cmake --build $(DIST_BUILD) -j $(JOBS) --target korvaden -- --no-print-directory

# The release archives, reproducible: build/dist/korvaden-VERSION-windows-x64.zip,
# build/dist/korvaden-VERSION-linux-x86_64.tar.gz and the browser's site
# build/dist/korvaden-VERSION-web.zip, all with the data
# files of $(BUILD)/data, built (or brought up to date) here.
dist: windows linux-release web
	cmake --build $(BUILD) -j $(JOBS) --target kor_data -- --no-print-directory
	python3 tools/mkdist.py --data $(BUILD)/data --linux $(DIST_BUILD) --windows $(WIN_BUILD) --web $(WEB_BUILD) --out build/dist

# The browser's program: SDL2, libpng and zlib built once for it
# (tools/deps.sh, kept in $(WEB_BUILD)/deps), the data files, the demo games
# and the message numbers from the native build, then the site.
web: configure deps-web
	cmake --build $(BUILD) -j $(JOBS) --target kor_data kor_icon kor_demo kor_message_numbers -- --no-print-directory
	tools/deps.sh $(WEB_BUILD)/deps web $(JOBS)
	@if [ ! -f $(WEB_BUILD)/CMakeCache.txt ]; then NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) \
	  -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DKOR_NATIVE_BUILD=$(abspath $(BUILD)) -DKOR_WERROR=ON; fi
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) -- --no-print-directory

serve-web: web
	@echo "KORVADEN for the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	python3 tools/serve_web.py $(WEB_BUILD)/site $(WEB_PORT)

test-web: web
	cmake --build $(BUILD) -j $(JOBS) --target korvaden -- --no-print-directory
	tools/test_web.sh $(WEB_BUILD) $(BUILD)

clean:
	rm -rf build build-san $(WIN_BUILD) $(DIST_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
