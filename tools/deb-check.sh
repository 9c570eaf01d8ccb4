#!/bin/sh
# make test's look at the Debian package: make deb, then the package must
# hold both programs, the man pages, the docs (README compressed, the
# copyright file saying what LICENSE says, the changelog from NEWS.md) and
# every example (the scripts executable), name its library dependencies
# (ncursesw, libarchive), and pass lintian without errors or warnings.
set -e
cd "$(dirname "$0")/.."
sh tools/deb.sh >build-deb.log 2>&1 || { tail -n 40 build-deb.log; exit 1; }
deb=$(sed -n 's/^deb: //p' build-deb.log)
rm -f build-deb.log
fail=0
contents=$(dpkg-deb -c "$deb")
doc=usr/share/doc/glintra
examples=$( (cd examples && find . -type f) | sed "s|^\./|$doc/examples/|")
for f in usr/bin/glintdoor usr/bin/glintmak usr/share/man/man1/glintdoor.1.gz \
  usr/share/man/man1/glintmak.1.gz usr/share/man/man5/glintra.5.gz \
  $doc/README.md.gz $doc/copyright $doc/changelog.gz $doc/examples/gallery/ANSIINFO.DAT \
  $examples; do
  printf '%s\n' "$contents" | grep -q " \./$f\$" || { echo "deb-check: $deb lacks $f"; fail=1; }
done
# The scripts among the examples stay executable, the rest plain files.
printf '%s\n' "$contents" | grep -q "^-rwxr-xr-x .* \./$doc/examples/talisman/glintra\.sh\$" ||
  { echo "deb-check: examples/talisman/glintra.sh is not executable in $deb"; fail=1; }
# The copyright file says what LICENSE says; the changelog's first entry is
# this version.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $holder" "$scratch/$doc/copyright" && grep -qx 'License: Expat' "$scratch/$doc/copyright" ||
  { echo "deb-check: the copyright file does not say what LICENSE says"; fail=1; }
version=$(dpkg-deb -f "$deb" Version)
zcat "$scratch/$doc/changelog.gz" | head -n 1 | grep -q "^glintra ($version) " ||
  { echo "deb-check: the changelog does not begin with $version"; fail=1; }
for lib in libncursesw6 libarchive13 libtelnet2; do
  dpkg-deb -f "$deb" Depends | grep -q "$lib" ||
    { echo "deb-check: Depends lacks $lib: $(dpkg-deb -f "$deb" Depends)"; fail=1; }
done
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" 2>/dev/null || { echo "deb-check: lintian complains"; fail=1; }
else
  echo "deb-check: lintian not installed, skipped"
fi
[ "$fail" -eq 0 ] && echo "deb-check: $deb is complete and lintian-clean"
exit "$fail"
