#!/bin/sh
# make install and make uninstall.
#   install.sh install BUILD PREFIX DESTDIR
#   install.sh uninstall BUILD PREFIX DESTDIR
# Install runs CMake's install rules (stripped programs) and keeps, in a
# manifest under BUILD/install-manifests/ named after DESTDIR and PREFIX,
# every file it put there and every
# directory it had to make (added to what an earlier install from the same
# build left there). Uninstall removes exactly those: the files, then
# the directories it made, deepest first, where they are empty.
set -e
action=$1
build=${2:-build}
prefix=${3:-/usr/local}
destdir=$4
case "$prefix" in
  /*) ;;
  *) echo "$action: PREFIX must be an absolute path, not '$prefix'" >&2; exit 2 ;;
esac
if [ -n "$destdir" ]; then
  case "$destdir" in
    /*) ;;
    *) destdir="$(pwd)/$destdir" ;;
  esac
fi
mkdir -p "$build/install-manifests"
manifest="$build/install-manifests/$(printf '%s' "$destdir$prefix" | tr -c 'A-Za-z0-9._-' '_').txt"

case "$action" in
install)
  # The files and directories the rules put there, found by installing into
  # a scratch tree first; the directories missing now are the ones this
  # install makes.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" --strip >/dev/null
  made="$stage.made"
  trap 'rm -rf "$stage" "$made"' EXIT
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | sort) | while IFS= read -r d; do
    [ -d "$destdir$d" ] || echo "$destdir$d/"
  done >"$made"
  (cd "$stage" && find . ! -type d | sed 's|^\.||' | sort) | while IFS= read -r f; do
    echo "$destdir$f"
  done >>"$made"
  # DESTDIR itself, and the directories on the way to it, when they are new.
  if [ -n "$destdir" ]; then
    d=$destdir
    while [ "$d" != "/" ] && [ ! -d "$d" ]; do
      echo "$d/" >>"$made"
      d=$(dirname "$d")
    done
  fi
  # The manifest is written first, so that an install that fails part way
  # (no permission, a full disk) can still be taken back with make uninstall.
  # An earlier install from this build to the same place stays in it too,
  # with the directories it made.
  { cat "$made"; [ ! -f "$manifest" ] || cat "$manifest"; } | sed '/^$/d' | sort -u >"$manifest.new"
  mv "$manifest.new" "$manifest"
  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" --strip
  echo "install: $(grep -vc '/$' "$manifest") files under $destdir$prefix (manifest: $manifest)"
  ;;
uninstall)
  if [ ! -f "$manifest" ]; then
    echo "uninstall: nothing was installed under $destdir$prefix from $build" >&2
    exit 1
  fi
  grep -v '/$' "$manifest" | while IFS= read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      rm -f "$f"
      echo "removed $f"
    fi
  done
  # Deepest first: the longest paths come first.
  grep '/$' "$manifest" | awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2- |
    while IFS= read -r d; do
      if [ -d "$d" ] && rmdir "$d" 2>/dev/null; then echo "removed $d"; fi
    done
  rm -f "$manifest"
  ;;
*)
  echo "usage: install.sh install|uninstall BUILD PREFIX DESTDIR" >&2
  exit 2
  ;;
esac
