#!/bin/sh
# Runs the door on the demo gallery the way a sysop first tries it: at the
# console, with the word LOCAL. The gallery files are copied into demo/run/
# so that the bookmarks the door writes (PLAYERS.DAT) and any error log
# stay out of the checked-in demo.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
door="${GLINTDOOR:-$root/build/glintdoor}"  # GLINTDOOR: another build of the door
if [ ! -x "$door" ]; then
  echo "demo: $door is missing; run 'make build' first" >&2
  exit 1
fi
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: run this on a terminal (80 x 25 or larger)" >&2
  exit 1
fi
size=$(stty size 2>/dev/null || echo "25 80")
rows=${size% *}
cols=${size#* }
if [ "$rows" -lt 25 ] || [ "$cols" -lt 80 ]; then
  echo "demo: this terminal is ${cols} x ${rows}; the door shows all of itself at 80 x 25" >&2
fi
run="$root/demo/run"
rm -rf "$run"
mkdir -p "$run"
for f in "$root"/demo/*; do
  if [ -f "$f" ]; then cp "$f" "$run/"; fi
done
cd "$run"
exec "$door" LOCAL
