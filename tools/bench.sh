#!/bin/sh
# Runs the benchmarks: first the ANSI interpreter (build/bench/bench_ansi, built by
# `make bench`) and prints the local screen's and libvterm's throughput on
# the same art and how many times faster ours is. The runs of the two are
# interleaved and the best of seven is taken, so that a busy machine skews
# both alike.
set -e
BIN=${BENCH_BIN:-build/bench/bench_ansi}
if [ ! -x "$BIN" ]; then
  echo "bench: $BIN not built (run make bench)" >&2
  exit 1
fi
"$BIN" --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  $1 == "\"BM_ScreenModel\"" && $6 > ours { ours = $6 }
  $1 == "\"BM_Libvterm\"" && $6 > theirs { theirs = $6 }
  $9 == "true" { print "bench: " $1 " failed: " $10; bad = 1 }
  END {
    if (bad || ours == "" || theirs == "" || theirs == 0) {
      print "bench: no figures"; exit 1
    }
    printf "ScreenModel::Write  %8.1f MB/s\n", ours / 1e6
    printf "libvterm            %8.1f MB/s\n", theirs / 1e6
    printf "ratio               %8.1f x\n", ours / theirs
  }'

# The CPU a door uses while a caller sits at a prompt for ten seconds.
/usr/bin/python3 bench/idle_cpu.py build/glintdoor "${IDLE_SECONDS:-10}"
