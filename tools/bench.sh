#!/bin/sh
# Runs the benchmarks (make bench). First bench/door_bench.py: the door as a
# BBS runs it, each figure a median of interleaved runs with its goal beside
# it: wake-ups at a prompt, write calls per screen, CPU per redraw and Pss
# with 100 doors on one core, start-up against the minimal C door
# (bench/mindoor.c), keys flooding a prompt, a new caller's visit with a
# large PLAYERS.DAT, --utf8 against plain (the whole door, and the line
# alone: bench/bench_line), and the local screen's ANSI interpreter against
# libvterm (bench/bench_ansi: whole, a line, 64 bytes and a byte a write).
# Then the PLAYERS.DAT look-up on its own (bench/bench_players).
#
#   BENCH_BEFORE=REV     also builds revision REV (a commit, tag or branch) in
#                        build/bench-before/REV (its door, and this tree's
#                        bench_line on its libraries; kept for the next run,
#                        remove it to build again) and shows it in a column
#                        of its own, measured in the same run;
#                        BENCH_BEFORE=PATH takes that glintdoor binary instead
#   BENCH_REPETITIONS=N  repetitions of the Google Benchmark figures (9)
#   BENCH_CPUS=A,B       the core for the doors and the core for the caller
#                        (default: the first two this process may use)
#   BENCH_SKIP_PLAYERS=1 leaves out the look-up on its own
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for bin in build/glintdoor build/bench/mindoor build/bench/bench_ansi build/bench/bench_line; do
  if [ ! -x "$bin" ]; then
    echo "bench: $bin not built (run make bench)" >&2
    exit 1
  fi
done

set --
if [ -n "$BENCH_BEFORE" ]; then
  if [ -f "$BENCH_BEFORE" ] && [ -x "$BENCH_BEFORE" ]; then
    set -- --before "$BENCH_BEFORE"
  else
    rev=$(git rev-parse --short "$BENCH_BEFORE^{commit}") || {
      echo "bench: BENCH_BEFORE=$BENCH_BEFORE is neither a program nor a revision" >&2
      exit 1
    }
    dir="build/bench-before/$rev"
    if [ ! -x "$dir/build/glintdoor" ] || [ ! -x "$dir/build/bench/bench_line" ]; then
      echo "bench: building $rev in $dir"
      rm -rf "$dir/src"
      mkdir -p "$dir/src"
      git archive "$rev" | tar -x -C "$dir/src"
      # This tree's benchmarks, built on that revision's libraries.
      rm -rf "$dir/src/bench"
      cp -R bench "$dir/src/bench"
      cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DGLINTRA_TESTS=OFF -DGLINTRA_BENCH=ON >/dev/null
      cmake --build "$dir/build" -j "${JOBS:-2}" --target glintdoor bench_line >/dev/null
    fi
    set -- --before "$dir/build/glintdoor" --line-before "$dir/build/bench/bench_line"
  fi
fi
/usr/bin/python3 bench/door_bench.py "$@"

[ -n "$BENCH_SKIP_PLAYERS" ] && exit 0
# PLAYERS.DAT: looking up a caller who is not there yet, through a current
# PLAYERS.IDX, and with no index (the whole file read in blocks, as the door
# does when the index is stale, and the old scan of one read per record), at
# 1k, 100k and 1M records, with the time to make the index afresh; medians
# of five interleaved runs. Then the system calls of one look-up each way,
# counted by strace between the benchmark's marker calls.
PBIN=${BENCH_PLAYERS_BIN:-build/bench/bench_players}
if [ ! -x "$PBIN" ]; then
  echo "bench: $PBIN not built (run make bench)" >&2
  exit 1
fi
echo
echo "PLAYERS.DAT look-up of a new caller   index    blocks  per record   reads: index blocks  per record   index made"
"$PBIN" --benchmark_filter='BM_(Players|Index)' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  $9 == "true" { print "bench: " $1 " failed: " $10; bad = 1 }
  $1 ~ /_median"$/ {
    split($1, part, "[/_]"); n = part[3] + 0
    if ($1 ~ /IndexMade/) { made[n] = $3 }
    else if ($1 ~ /IndexedLookUp/) { indexed[n] = $3; ireads[n] = $11 }
    else if ($1 ~ /Blocks/) { blocks[n] = $3; breads[n] = $11 } else { old[n] = $3; oreads[n] = $11 }
    sizes[n] = 1
  }
  END {
    if (bad || length(sizes) == 0) { print "bench: no figures"; exit 1 }
    split("1000 100000 1000000", order, " ")
    for (i = 1; i <= 3; i++) {
      n = order[i] + 0
      if (!(n in sizes)) continue
      printf "  %9d records            %6.3f ms %6.3f ms %8.3f ms   %6.0f %6.0f %11.0f   %7.1f ms\n", n, indexed[n], blocks[n], old[n], ireads[n], breads[n], oreads[n], made[n]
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
        printf "  %9d records: system calls per look-up %6d door, %s\n", n, b,
          r == "" ? "per record not traced" : r " per record"
      }' "$TRACE"
  done
  rm -f "$TRACE"
else
  echo "bench: strace not installed, system calls not counted"
fi
