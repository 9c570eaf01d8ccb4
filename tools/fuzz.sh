#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a short while.
# Without clang the step is skipped with a note.
set -e
SECONDS_EACH=${FUZZ_SECONDS:-20}
# libFuzzer reads a bad number as 0, which means no limit at all.
case "$SECONDS_EACH" in
  ''|*[!0-9]*|0) echo "fuzz: FUZZ_SECONDS must be a whole number of seconds, not '$SECONDS_EACH'"; exit 2 ;;
esac
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINTRA_FUZZ=ON \
  -DGLINTRA_TESTS=OFF -DGLINTRA_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# Only the fuzzers (and the libraries they link) are built: one target per
# fuzz/fuzz_*.cpp that fuzz/CMakeLists.txt knows.
targets=""
for src in fuzz/fuzz_*.cpp; do
  [ -f "$src" ] && targets="$targets $(basename "$src" .cpp)"
done
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target $targets >build-fuzz/build.log 2>&1 || {
  tail -n 40 build-fuzz/build.log; exit 1; }
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  # Real art as seeds for the interpreter, where the ansilove package put it.
  if [ "$name" = fuzz_ansi ] && [ -d /usr/share/doc/ansilove/examples ]; then
    seeds="$seeds /usr/share/doc/ansilove/examples"
  fi
  echo "fuzz: $name for ${SECONDS_EACH}s"
  "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=0 "$corpus" $seeds >"build-fuzz/$name.log" 2>&1 || {
    tail -n 40 "build-fuzz/$name.log"; exit 1; }
done
echo "fuzz: all targets ran clean"
