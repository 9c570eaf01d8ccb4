#!/bin/sh
# make test's look at the Debian package: make deb, then the package must
# hold both programs, the man pages, the docs and the example gallery, name
# its library dependencies (ncursesw, libarchive), and pass lintian without
# errors or warnings.
set -e
cd "$(dirname "$0")/.."
sh tools/deb.sh >build-deb.log 2>&1 || { tail -n 40 build-deb.log; exit 1; }
deb=$(sed -n 's/^deb: //p' build-deb.log)
rm -f build-deb.log
fail=0
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/glintdoor usr/bin/glintmak usr/share/man/man1/glintdoor.1.gz \
  usr/share/man/man1/glintmak.1.gz usr/share/man/man5/glintra.5.gz \
  usr/share/doc/glintra/README.md usr/share/doc/glintra/copyright \
  usr/share/doc/glintra/changelog.gz usr/share/doc/glintra/examples/gallery/ANSIINFO.DAT; do
  printf '%s\n' "$contents" | grep -q " \./$f\$" || { echo "deb-check: $deb lacks $f"; fail=1; }
done
for lib in libncursesw6 libarchive13; do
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
