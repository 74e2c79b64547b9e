#!/bin/sh
# Checks the layering of the settings core: a folder of driver/settings
# includes only itself and the folders listed before it by the
# add_subdirectory lines of driver/settings/CMakeLists.txt (bottom first).
# Tests (*_test.cpp) and testing/ folders may include anything. Prints each
# offending include and fails when there is one.
# Usage: check-settings-layers.sh [source-root]
set -eu
cd "${1:-.}"
folders=$(sed -n 's/^add_subdirectory(\([a-z]*\))$/\1/p' driver/settings/CMakeLists.txt)
[ -n "$folders" ] || { echo "check-settings-layers: no folder listed" >&2; exit 2; }
status=0
above=$folders
for folder in $folders; do
  above=$(printf '%s\n' "$above" | sed 1d)
  for higher in $above; do
    if find "driver/settings/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) \
         ! -name '*_test.cpp' ! -path '*/testing/*' -print0 |
       xargs -0 -r grep -Hn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"driver/settings/$higher/"; then
      status=1
    fi
  done
done
exit $status
