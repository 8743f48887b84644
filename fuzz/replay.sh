#!/usr/bin/env bash
# Runs a fuzz target once over its seeds and its fixtures (inputs that once
# broke it), without fuzzing: the replay of the test suite.
#   fuzz/replay.sh TARGET_BINARY DIR...
set -euo pipefail
binary=$1; shift
dirs=()
for d in "$@"; do
  [ -d "$d" ] && dirs+=("$d")
done
[ ${#dirs[@]} -gt 0 ] || { echo "replay: no inputs" >&2; exit 1; }
options=$(cat "$binary.options" 2>/dev/null || true)
# shellcheck disable=SC2086
exec "$binary" $options -runs=0 "${dirs[@]}"
