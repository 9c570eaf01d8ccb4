#!/bin/sh
# Prints the Debian packages a step needs on standard output, one a line,
# whether or not they are installed; then installs the missing ones, or,
# when not run as root, says on standard error which line would (and exits
# 1). What it does goes to standard error, so that the list alone is on
# standard output. One set per step:
#   build  the two programs (make build, make demo, make install)
#   test   the tests, the benchmarks, the fuzzers and the package check
#          (make test, make bench)
#   deb    the Debian package (make deb)
# test and deb include build. One package per line, so that adding
# one is a one-line change.
set -e
BUILD_PKGS="
cmake
make
g++
pkg-config
libncurses-dev
libtelnet-dev
libarchive-dev
"
TEST_PKGS="
python3
libgtest-dev
libgmock-dev
libvterm-dev
libbenchmark-dev
ansilove
clang
libclang-rt-14-dev
groff-base
mandoc
telnet
strace
"
DEB_PKGS="
dpkg-dev
"
# make test also builds the package and runs lintian on it.
CHECK_PKGS="
lintian
"
case "${1:-build}" in
  build) PKGS="$BUILD_PKGS" ;;
  test) PKGS="$BUILD_PKGS $TEST_PKGS $DEB_PKGS $CHECK_PKGS" ;;
  deb) PKGS="$BUILD_PKGS $DEB_PKGS" ;;
  *) echo "deps: unknown set '$1' (build, test or deb)" >&2; exit 2 ;;
esac
missing=""
for p in $PKGS; do
  echo "$p"
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq $missing >&2
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y$missing" >&2
  exit 1
fi
