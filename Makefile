# Glintra: the door (glintdoor) and the list maker (glintmak).
#   make demo   runs the door as the sysop would try it, on the demo gallery
#   make test   builds everything and runs every test (and the sanitizer build)
#   make build  leaves build/glintdoor and build/glintmak
#   make fuzz FUZZ_SECONDS=600   runs each fuzzer that long (20 s by default)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 20

.PHONY: all deps build demo test test-fast test-asan fuzz bench clean

all: build

deps:
	@sh tools/deps.sh

build/Makefile: CMakeLists.txt
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

demo: build
	@sh tools/demo.sh

test-fast: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLINTRA_SANITIZE=ON -DGLINTRA_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) sh tools/fuzz.sh

test: test-fast test-asan fuzz

bench: build
	@sh tools/bench.sh

clean:
	rm -rf build build-asan build-fuzz
