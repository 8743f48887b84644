#!/usr/bin/env bash
# Configures (once) and builds the project into the given folder.
#   scripts/build.sh BUILD_DIR [cmake options]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo --log-level=WARNING "$@" >/dev/null
else
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -- --quiet 2>/dev/null || cmake --build "$dir"
