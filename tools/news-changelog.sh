#!/bin/sh
# The Debian changelog made from NEWS.md: one entry per section headed
# "## VERSION (YYYY-MM-DD)", newest first, each paragraph and list item of
# the section one "*" item, dated at noon UTC of the section's day. The
# "Unreleased" section names no version and stays out. Fails unless the
# first numbered section is VERSION, so that a release cannot go out with
# its news missing.
#   news-changelog.sh NEWS.md VERSION "NAME <ADDRESS>"
set -e
news=$1
version=$2
maintainer=$3
first=$(sed -n 's/^## \([0-9][0-9.]*\) (\([0-9-]*\))$/\1/p' "$news" | head -n 1)
if [ "$first" != "$version" ]; then
  echo "news-changelog: the newest version in $news is '${first:-none}', not $version" >&2
  exit 1
fi
# Each numbered section's day, as the changelog writes dates.
days=$(sed -n 's/^## [0-9][0-9.]* (\([0-9-]*\))$/\1/p' "$news")
stamps=""
for d in $days; do
  stamps="$stamps$(date -u -R -d "$d 12:00")|"
done
awk -v maintainer="$maintainer" -v stamps="$stamps" '
  function flush() {
    if (item != "") {
      n = split(item, words, " ")
      line = "  *"
      for (i = 1; i <= n; i++) {
        if (length(line) + 1 + length(words[i]) > 78) {
          print line
          line = "   "
        }
        line = line " " words[i]
      }
      print line
    }
    item = ""
  }
  function close_entry() {
    flush()
    if (open) {
      print ""
      print " -- " maintainer "  " stamp[entries]
      open = 0
    }
  }
  BEGIN { split(stamps, stamp, "|"); entries = 0 }
  /^## / {
    close_entry()
    numbered = ($0 ~ /^## [0-9][0-9.]* \([0-9-]*\)$/)
    if (numbered) {
      if (entries > 0) print ""
      entries++
      v = $2
      printf "glintra (%s) unstable; urgency=medium\n\n", v
      open = 1
    }
    next
  }
  !numbered { next }
  /^- / { flush(); item = substr($0, 3); gsub(/`/, "", item); next }
  /^$/ { flush(); next }
  {
    text = $0
    sub(/^ +/, "", text)
    gsub(/`/, "", text)
    item = (item == "") ? text : item " " text
  }
  END { close_entry() }
' "$news"
