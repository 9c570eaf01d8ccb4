#!/bin/sh
# make install DESTDIR=... PREFIX=/usr lays out exactly the tree the FHS
# asks for, with stripped programs that run, the examples as the source has
# them (scripts executable) and man pages that name the prefix's
# documentation, and make uninstall takes all of it away again.
#   install.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
src=$1
build=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dest="$tmp/dest dir"  # a blank in the path, as a sysop's may have
fail=0
bad() {
  echo "$*"
  fail=1
}
run_make() {
  MAKEFLAGS='' make -s -C "$src" "$@" BUILD="$build" PREFIX=/usr DESTDIR="$dest" >"$tmp/make.log" 2>&1 ||
    { cat "$tmp/make.log"; echo "make $* failed"; exit 1; }
}

run_make install
docs=usr/share/doc/glintra
{
  for d in ./usr ./usr/bin ./usr/share ./usr/share/man ./usr/share/man/man1 ./usr/share/man/man5 \
    ./usr/share/doc ./$docs ./$docs/examples ./$docs/examples/gallery; do echo "$d"; done
  echo ./usr/bin/glintdoor
  echo ./usr/bin/glintmak
  echo ./usr/share/man/man1/glintdoor.1
  echo ./usr/share/man/man1/glintmak.1
  echo ./usr/share/man/man5/glintra.5
  echo ./$docs/README.md
  echo ./$docs/README.glintmak.md
  echo ./$docs/NEWS.md
  echo ./$docs/LICENSE
  for f in "$src"/demo/*; do
    [ -f "$f" ] && echo "./$docs/examples/gallery/$(basename "$f")"
  done
  # The examples, their folders and files as the source has them.
  (cd "$src/examples" && find . -mindepth 1) | sed "s|^\.|./$docs/examples|"
} | sort >"$tmp/expected"
(cd "$dest" && find . -mindepth 1 | sort) >"$tmp/installed"
diff -u "$tmp/expected" "$tmp/installed" || bad "the installed tree differs (- expected, + installed)"

for p in glintdoor glintmak; do
  bin="$dest/usr/bin/$p"
  [ "$(stat -c %a "$bin")" = 755 ] || bad "$p: mode $(stat -c %a "$bin"), not 755"
  if readelf -S "$bin" | grep -q '\.symtab'; then bad "$p is not stripped"; fi
done
cmp -s "$src/demo/ANSIINFO.DAT" "$dest/$docs/examples/gallery/ANSIINFO.DAT" ||
  bad "the example gallery's list differs from demo/"
# Every example as it is in the source, readable by all; the scripts (the
# Talisman one among them) executable too.
[ -x "$dest/$docs/examples/talisman/glintra.sh" ] || bad "examples/talisman/glintra.sh is not executable"
(cd "$src/examples" && find . -type f) | while IFS= read -r f; do
  installed="$dest/$docs/examples/$f"
  cmp -s "$src/examples/$f" "$installed" || echo "examples/$f differs from the source"
  case "$f" in
    *.sh) want=755 ;;
    *) want=644 ;;
  esac
  mode=$(stat -c %a "$installed")
  [ "$mode" = "$want" ] || echo "examples/$f: mode $mode, not $want"
done >"$tmp/examples.log"
[ ! -s "$tmp/examples.log" ] || bad "$(cat "$tmp/examples.log")"
grep -q 'usr/share/doc/glintra' "$dest/usr/share/man/man1/glintdoor.1" ||
  bad "glintdoor.1 installed under /usr does not name /usr/share/doc/glintra"

got=$("$dest/usr/bin/glintmak" --version)
[ "$got" = "glintmak (Glintra) $version" ] || bad "glintmak --version says '$got'"
got=$("$dest/usr/bin/glintdoor" --version </dev/null) || bad "glintdoor --version failed"
[ "$got" = "glintdoor (Glintra) $version" ] || bad "glintdoor --version says '$got'"
# The example gallery as installed is sound.
"$dest/usr/bin/glintmak" --check "$dest/$docs/examples/gallery" >"$tmp/check.log" ||
  { cat "$tmp/check.log"; bad "glintmak --check of the installed example failed"; }

# Under another prefix the man pages name that prefix's documentation.
MAKEFLAGS='' make -s -C "$src" install BUILD="$build" PREFIX=/usr/local DESTDIR="$tmp/local" \
  >"$tmp/make.log" 2>&1 || { cat "$tmp/make.log"; bad "make install PREFIX=/usr/local failed"; }
for page in man1/glintdoor.1 man1/glintmak.1 man5/glintra.5; do
  installed="$tmp/local/usr/local/share/man/$page"
  if grep -q '/usr/share/doc/glintra' "$installed"; then
    bad "$page under /usr/local still names /usr/share/doc/glintra"
  fi
done
grep -q '/usr/local/share/doc/glintra' "$tmp/local/usr/local/share/man/man1/glintdoor.1" ||
  bad "glintdoor.1 under /usr/local does not name /usr/local/share/doc/glintra"
MAKEFLAGS='' make -s -C "$src" uninstall BUILD="$build" PREFIX=/usr/local DESTDIR="$tmp/local" \
  >"$tmp/make.log" 2>&1 || { cat "$tmp/make.log"; bad "make uninstall PREFIX=/usr/local failed"; }

run_make uninstall
if [ -e "$dest" ]; then
  echo "left after make uninstall:"
  (cd "$dest" && find . -mindepth 1)
  bad "make uninstall left $dest"
fi
if ls "$build"/install-manifests/*dest_dir* >/dev/null 2>&1; then bad "the manifest was left"; fi

[ "$fail" -eq 0 ] && echo "install: the tree, the programs and uninstall are right"
exit "$fail"
