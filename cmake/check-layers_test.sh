#!/bin/sh
# Tests of check-layers.sh: it passes on the source tree given as $1, and on
# small trees made here it passes what the layers allow and fails, naming the
# file and the include, on what they forbid.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect <name> <0|1> <text the output must hold, or ""> <file>=<include>...
# Makes a tree of the given files, each including the given header (or none
# for "-"), runs the check on it and compares the outcome.
expect() {
  name=$1 want=$2 text=$3
  shift 3
  tree="$tmp/$name"
  mkdir -p "$tree"
  for spec in "$@"; do
    file=${spec%%=*} inc=${spec#*=}
    mkdir -p "$tree/$(dirname "$file")"
    if [ "$inc" = "-" ]; then : >"$tree/$file"; else printf '#include "%s"\n' "$inc" >>"$tree/$file"; fi
  done
  out=$(sh "$check" "$tree" 2>&1)
  rc=$?
  if [ "$want" = 0 ] && [ "$rc" != 0 ]; then fail "$name: refused: $out"; fi
  if [ "$want" = 1 ] && [ "$rc" = 0 ]; then fail "$name: passed"; fi
  if [ -n "$text" ]; then
    case "$out" in *"$text"*) ;; *) fail "$name: output lacks '$text': $out" ;; esac
  fi
}

out=$(sh "$check" "${1:?source root}" 2>&1) || fail "the source tree: $out"

# The settings folders stand in the order of their own build list.
listed=$(sed -n 's#^driver/settings/\([a-z]*\).*#\1#p' "$here/layers.txt" | tr '\n' ' ')
built=$(sed -n 's/^add_subdirectory(\([a-z]*\))$/\1/p' "$1/driver/settings/CMakeLists.txt" | tr '\n' ' ')
[ "$listed" = "$built" ] || fail "settings folders: layers.txt lists '$listed', the build '$built'"

expect downward 0 "" \
  raster/tiff/W.cpp=raster/codec/C.h raster/codec/C.h=raster/core/R.h raster/core/R.h=platform/win/T.h
expect upward 1 'raster/core/R.h: includes "raster/tiff/W.h": raster/tiff is above raster/core' \
  raster/core/R.h=raster/tiff/W.h raster/tiff/W.h=-
expect upward-from-a-subfolder 1 'platform/win/T.h: includes "raster/core/R.h"' \
  platform/win/T.h=raster/core/R.h raster/core/R.h=-
expect one-layer-one-way 0 "" platform/text/S.h=platform/win/T.h platform/win/T.h=-
expect one-layer-both-ways 1 'platform/text and platform/win include each other' \
  platform/text/S.h=platform/win/T.h platform/win/T.h=platform/text/S.h
expect tests-and-kits-may-include-anything 0 "" \
  raster/core/R_test.cpp=raster/mrc/M.h raster/core/testing/K.h=raster/mrc/M.h \
  tests/interop/I.cpp=tools/T.h bench/raster/B.cpp=tools/T.h fuzz/f/F.cpp=tools/T.h \
  raster/mrc/M.h=- tools/T.h=-
expect a-test-kit-outside-testing-is-checked 1 'raster/core/RstTestKit.h: includes "raster/mrc/M.h"' \
  raster/core/RstTestKit.h=raster/mrc/M.h raster/mrc/M.h=-
expect settings-folders-in-order 1 \
  'driver/settings/base/A.h: includes "driver/settings/store/B.h": driver/settings/store is above driver/settings/base' \
  driver/settings/base/A.h=driver/settings/store/B.h driver/settings/store/B.h=-
expect unlisted-folders-are-not-layers 0 "" raster/core/R.h=gtest/gtest.h

if [ "$failures" != 0 ]; then exit 1; fi
echo "check-layers: all cases pass"
