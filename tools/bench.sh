#!/bin/sh
# Runs the benchmarks: first the ANSI interpreter (build/bench/bench_ansi, built by
# `make bench`): the local screen's and libvterm's throughput on the same art,
# fed whole, a line per write, 64 bytes per write and a byte per write, and
# how many times faster ours is. The runs of all of them are interleaved and
# repeated (BENCH_REPETITIONS, 9 by default); the median of each is shown, so
# that a busy machine skews both alike and one stray run does not count.
set -e
BIN=${BENCH_BIN:-build/bench/bench_ansi}
if [ ! -x "$BIN" ]; then
  echo "bench: $BIN not built (run make bench)" >&2
  exit 1
fi
"$BIN" --benchmark_repetitions="${BENCH_REPETITIONS:-9}" --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  $9 == "true" { print "bench: " $1 " failed: " $10; bad = 1 }
  $1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    split(name, part, "/"); rate[part[1], part[2]] = $6
  }
  END {
    if (bad) { print "bench: no figures"; exit 1 }
    n = split("whole line 64 1", feed, " ")
    label["whole"] = "whole buffer"; label["line"] = "a line a write"
    label["64"] = "64 bytes a write"; label["1"] = "1 byte a write"
    printf "%-18s %14s %14s %8s\n", "ANSI art, median", "ScreenModel", "libvterm", "ratio"
    for (i = 1; i <= n; i++) {
      f = feed[i]; ours = rate["BM_ScreenModel", f]; theirs = rate["BM_Libvterm", f]
      if (ours == "" || theirs == "" || theirs == 0) { print "bench: no figures for " f; exit 1 }
      printf "%-18s %9.1f MB/s %9.1f MB/s %7.1f x\n", label[f], ours / 1e6, theirs / 1e6, ours / theirs
    }
  }'

# The CPU a door uses while a caller sits at a prompt for ten seconds.
/usr/bin/python3 bench/idle_cpu.py build/glintdoor "${IDLE_SECONDS:-10}"

# PLAYERS.DAT: looking up a caller who is not there yet (so the whole file is
# read, as for every new caller and every save), with the block reads the
# door uses next to the old scan of one read per record, at 1k, 100k and 1M
# records; medians of five interleaved runs. Then the system calls of one
# look-up each way, counted by strace between the benchmark's marker calls.
PBIN=${BENCH_PLAYERS_BIN:-build/bench/bench_players}
if [ ! -x "$PBIN" ]; then
  echo "bench: $PBIN not built (run make build)" >&2
  exit 1
fi
echo "PLAYERS.DAT look-up of a new caller     blocks    per record   reads: blocks  per record"
"$PBIN" --benchmark_filter=BM_Players --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  $9 == "true" { print "bench: " $1 " failed: " $10; bad = 1 }
  $1 ~ /_median"$/ {
    split($1, part, "[/_]"); n = part[3] + 0
    if ($1 ~ /Blocks/) { blocks[n] = $3; breads[n] = $11 } else { old[n] = $3; oreads[n] = $11 }
    sizes[n] = 1
  }
  END {
    if (bad || length(sizes) == 0) { print "bench: no figures"; exit 1 }
    split("1000 100000 1000000", order, " ")
    for (i = 1; i <= 3; i++) {
      n = order[i] + 0
      if (!(n in sizes)) continue
      printf "  %9d records                  %8.3f ms %9.3f ms   %9.0f %11.0f\n", n, blocks[n], old[n], breads[n], oreads[n]
    }
  }'
if command -v strace >/dev/null 2>&1; then
  TRACE=$(mktemp)
  for n in 1000 100000 1000000; do
    strace -f -o "$TRACE" "$PBIN" --trace-lookup=$n
    awk -v n=$n '
      /glintra-trace-blocks-begin/ { on = "b"; next }
      /glintra-trace-blocks-end/ { on = ""; next }
      /glintra-trace-records-begin/ { on = "r"; next }
      /glintra-trace-records-end/ { on = ""; next }
      on == "b" { b++ } on == "r" { r++ }
      END {
        printf "  %9d records: system calls per look-up %6d blocks, %s\n", n, b,
          r == "" ? "per record not traced" : r " per record"
      }' "$TRACE"
  done
  rm -f "$TRACE"
else
  echo "bench: strace not installed, system calls not counted"
fi
