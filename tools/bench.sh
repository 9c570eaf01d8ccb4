#!/bin/sh
# Runs the ANSI interpreter benchmark (build/bench/bench_ansi, built by
# `make build`) and prints the local screen's and libvterm's throughput on
# the same art, medians of five runs, and how many times faster ours is.
set -e
BIN=${BENCH_BIN:-build/bench/bench_ansi}
if [ ! -x "$BIN" ]; then
  echo "bench: $BIN not built (run make build)" >&2
  exit 1
fi
"$BIN" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  /"BM_ScreenModel_median"/ { ours = $6 }
  /"BM_Libvterm_median"/ { theirs = $6 }
  $9 == "true" { print "bench: " $1 " failed: " $10; bad = 1 }
  END {
    if (bad || ours == "" || theirs == "" || theirs == 0) {
      print "bench: no figures"; exit 1
    }
    printf "ScreenModel::Write  %8.1f MB/s\n", ours / 1e6
    printf "libvterm            %8.1f MB/s\n", theirs / 1e6
    printf "ratio               %8.1f x\n", ours / theirs
  }'
