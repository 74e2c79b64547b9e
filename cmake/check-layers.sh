#!/bin/sh
# Checks that every source includes only its own layer and the layers below
# it, in the order of layers.txt beside this script, and that no two folders of
# one layer include each other. Reads the quoted includes that name a folder of
# the tree; prints each offending file and include and fails when there is one.
# Usage: check-layers.sh [source-root]
set -eu
layers="$(cd "$(dirname "$0")" && pwd)/layers.txt"
cd "${1:-.}"
roots=$(sed 's/#.*//' "$layers" | awk 'NF { print $1 }' | while read -r d; do
  if [ -d "$d" ]; then echo "$d"; fi
done)
[ -n "$roots" ] || { echo "check-layers: no layer folder under $(pwd)" >&2; exit 2; }
# shellcheck disable=SC2086
find $roots -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) \
    ! -name '*_test.cpp' ! -path '*/testing/*' | sort |
  xargs -r awk -v layers="$layers" '
    BEGIN {
      while ((getline line < layers) > 0) {
        sub(/#.*/, "", line)
        if (split(line, f) > 0) { level[f[1]] = ++n; name[n] = f[1] }
      }
    }
    # The layer of a folder: that of itself or its nearest listed ancestor,
    # 0 if none.
    function level_of(p) {
      while (p != "") {
        if (p in level) return level[p]
        if (index(p, "/") == 0) return 0
        sub(/\/[^\/]*$/, "", p)
      }
      return 0
    }
    function folder(p) { sub(/\/[^\/]*$/, "", p); return p }
    FNR == 1 { dir = folder(FILENAME); from = level_of(dir) }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      if (index(inc, "/") == 0) next
      to_dir = folder(inc); to = level_of(to_dir)
      if (to == 0 || to_dir == dir) next
      if (to > from) {
        printf "%s: includes \"%s\": %s is above %s\n", FILENAME, inc, name[to], name[from]
        bad = 1
      } else if (to == from && !((dir, to_dir) in edge)) {
        edge[dir, to_dir] = FILENAME ": \"" inc "\""
      }
    }
    END {
      for (k in edge) {
        split(k, d, SUBSEP)
        if (d[1] < d[2] && ((d[2], d[1]) in edge)) {
          printf "%s and %s include each other: %s; %s\n", d[1], d[2], edge[k], edge[d[2], d[1]]
          bad = 1
        }
      }
      exit bad
    }' || exit 1
