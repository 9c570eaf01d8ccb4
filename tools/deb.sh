#!/bin/sh
# make deb: glintra_VERSION_ARCH.deb in the top directory, built with
# dpkg-deb from an install tree: a Release build with Debian's hardening
# flags in build-deb/, installed under /usr with the programs stripped, the
# man pages and larger documents compressed, the copyright file (from
# LICENSE) and changelog (from NEWS.md) Debian asks for, and the
# shared-library dependencies computed by dpkg-shlibdeps.
set -e
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir"
version=$(sed -n 's/^project(Glintra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
maintainer="Glintra developers <glintra@example.org>"
[ -n "$version" ] || { echo "deb: no version in CMakeLists.txt" >&2; exit 1; }
build=build-deb
tree="$build/root"
deb="glintra_${version}_${arch}.deb"

# Debian's flags; CMake takes CPPFLAGS through CXXFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLINTRA_TESTS=OFF -DGLINTRA_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target glintdoor glintmak
rm -rf "$tree"
DESTDIR="$tree" cmake --install "$build" --strip >/dev/null
# As dh_strip leaves them: no compiler notes either.
strip --remove-section=.comment --remove-section=.note "$tree"/usr/bin/*

doc="$tree/usr/share/doc/glintra"
gzip -9n "$tree"/usr/share/man/man*/*
# The copyright file says what LICENSE says, in Debian's form: the licence
# text after its copyright line, each line indented, blank lines as " .".
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
[ -n "$holder" ] || { echo "deb: no copyright line in LICENSE" >&2; exit 1; }
{
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: Glintra\n\nFiles: *\nCopyright: %s\nLicense: Expat\n' "$holder"
  sed '1,/^Copyright (c) /d' LICENSE | sed '/./,$!d' | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
rm -f "$doc/LICENSE"
# The changelog, one entry per numbered section of NEWS.md, newest first;
# its first entry must be this version's.
sh tools/news-changelog.sh NEWS.md "$version" "$maintainer" | gzip -9n >"$doc/changelog.gz"
# Debian policy 12.3: documents larger than 4 kB go compressed. The
# examples stay as they are, for the sysop to copy.
find "$doc" -maxdepth 1 -type f -size +4k ! -name copyright ! -name '*.gz' -exec gzip -9n {} +
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
chmod 0755 "$tree"/usr/bin/*
find "$doc/examples" -type f -name '*.sh' -exec chmod 0755 {} +

# dpkg-shlibdeps reads debian/control of a source package: a minimal one,
# made in a scratch directory, is enough.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/debian"
printf 'Source: glintra\n\nPackage: glintra\nArchitecture: any\n' >"$scratch/debian/control"
depends=$(cd "$scratch" && dpkg-shlibdeps -O "-e$root_dir/$tree/usr/bin/glintdoor" \
  "-e$root_dir/$tree/usr/bin/glintmak" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
# The door loads libtelnet itself when a caller comes on a telnet socket and
# does not link it, so dpkg-shlibdeps cannot see it (nor ncursesw, which the
# list maker links).
depends="$depends, libtelnet2"

mkdir -p "$tree/DEBIAN"
(cd "$tree" && find usr -type f | sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
chmod 0644 "$tree/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$tree" | cut -f1)
cat >"$tree/DEBIAN/control" <<CONTROL
Package: glintra
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: net
Priority: optional
Description: gallery of ANSI art screens, a door for BBS callers
 Glintra is a BBS door for Linux: callers page through a gallery of ANSI
 art screens, from the start or from where they stopped on their last
 visit, and go back to the BBS with the drop file updated. The sysop
 watches the visit on a local screen and has function keys for time,
 security level, chat and a shell.
 .
 The package holds the door (glintdoor), the sysop's list maker and
 gallery check (glintmak), their manual pages and an example gallery.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "deb: $deb"
