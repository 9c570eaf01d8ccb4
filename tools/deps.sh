#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, or,
# when not run as root, prints the line that would.
set -e
PKGS="cmake make g++ pkg-config python3 libncurses-dev libgtest-dev libgmock-dev libvterm-dev libtelnet-dev telnet libbenchmark-dev ansilove clang libclang-rt-14-dev strace"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y$missing"
  exit 1
fi
