#!/bin/sh
# The man pages: clean under groff's warnings and mandoc's lint (which
# also reads the date of the title line), the sections a man page has,
# the project's version in their title lines, and every option the programs'
# --help lists documented.
#   man_pages.sh SOURCE_DIR VERSION GLINTMAK GLINTDOOR
set -u
src=$1
version=$2
glintmak=$3
glintdoor=$4
fail=0
bad() {
  echo "$*"
  fail=1
}

for page in "$src"/man/*.[1-9]; do
  name=$(basename "$page")
  said=$(groff -man -t -ww -z "$page" 2>&1)
  [ -z "$said" ] || bad "$name: groff -man -ww warns:
$said"
  if command -v mandoc >/dev/null 2>&1; then
    said=$(mandoc -Tlint -W warning "$page" 2>&1)
    [ -z "$said" ] || bad "$name: mandoc -Tlint warns:
$said"
  else
    bad "mandoc is not installed (tools/deps.sh test lists it)"
  fi
  grep -q "^\.TH [A-Z]* [1-9] \"[^\"]*\" \"Glintra $version\"" "$page" ||
    bad "$name: the .TH line does not name Glintra $version"
  sections="NAME SYNOPSIS DESCRIPTION FILES EXAMPLES SEE_ALSO"
  case "$name" in
    *.1) sections="$sections OPTIONS ENVIRONMENT EXIT_STATUS" ;;
  esac
  for s in $sections; do
    heading=$(echo "$s" | tr _ ' ')
    grep -Eq "^\.SH \"?$heading\"?\$" "$page" || bad "$name: no $heading section"
  done
done

# Each long option of a program's --help, as the page writes it (\-\-check).
options_documented() {
  program=$1
  page=$2
  help=$("$program" --help 2>&1) || { bad "$program --help failed"; return; }
  for opt in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    written=$(printf '%s' "$opt" | sed 's/-/\\-/g')
    grep -qF -- "$written" "$page" || bad "$(basename "$page") does not document $opt"
  done
}
options_documented "$glintmak" "$src/man/glintmak.1"
# The door reads options once its command line has them.
if grep -rqs getopt_long "$src/door" "$src/doorkit"; then
  options_documented "$glintdoor" "$src/man/glintdoor.1"
fi

[ "$fail" -eq 0 ] && echo "man pages: clean"
exit "$fail"
