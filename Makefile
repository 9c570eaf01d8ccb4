# Glintra: the door (glintdoor) and the list maker (glintmak).
#   make demo       builds the two programs and runs the door as the sysop would try it
#   make build      leaves build/glintdoor and build/glintmak (only what they need)
#   make test       builds everything and runs every test (and the sanitizer build)
#   make install    PREFIX (default /usr/local) and DESTDIR, as the FHS has it
#   make uninstall  removes exactly what make install put there (same PREFIX and DESTDIR)
#   make deb        glintra_VERSION_ARCH.deb
#   make fuzz FUZZ_SECONDS=600   runs each fuzzer that long (20 s by default)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 20
# The build directory make install and make uninstall work from.
BUILD ?= build

.PHONY: all deps deps-test build build-all demo test test-fast test-asan fuzz bench \
	install uninstall deb deb-check clean

all: build

# tools/deps.sh prints its list on standard output; the steps need only its
# work and its messages.
deps:
	@sh tools/deps.sh build >/dev/null

deps-test:
	@sh tools/deps.sh test >/dev/null

# The programs alone: the tests and benchmarks are left out of a new build
# directory, and only the two programs are built even where they are on.
build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DGLINTRA_TESTS=OFF -DGLINTRA_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target glintdoor glintmak

# Everything in build/: programs, tests, benchmarks.
build-all: deps-test
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINTRA_TESTS=ON -DGLINTRA_BENCH=ON >/dev/null
	@cmake --build build -j $(JOBS)

demo: build
	@sh tools/demo.sh

test-fast: build-all
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: deps-test
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLINTRA_SANITIZE=ON -DGLINTRA_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	@FUZZ_SECONDS=$(FUZZ_SECONDS) sh tools/fuzz.sh

test: test-fast test-asan fuzz deb-check

bench: build-all
	@sh tools/bench.sh

install: build
	@sh tools/install.sh install "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

uninstall:
	@sh tools/install.sh uninstall "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

deb:
	@sh tools/deps.sh deb >/dev/null
	@sh tools/deb.sh

deb-check: deps-test
	@sh tools/deb-check.sh

clean:
	rm -rf build build-asan build-fuzz build-deb
