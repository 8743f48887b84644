#!/usr/bin/env bash
# Configures (once) and builds the project into the given folder.
#   scripts/build.sh BUILD_DIR [cmake options] [--target T ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    shift
    targets+=("$@")
    break
  fi
  options+=("$1")
  shift
done
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo --log-level=WARNING "${options[@]}" >/dev/null
elif [ ${#options[@]} -gt 0 ]; then
  cmake "$dir" "${options[@]}" >/dev/null
fi
build=(cmake --build "$dir")
[ ${#targets[@]} -gt 0 ] && build+=(--target "${targets[@]}")
# Quiet when there is nothing to do; a failing build is run again in full to show why.
if out=$("${build[@]}" -- --quiet 2>&1); then
  printf '%s\n' "$out" | grep -v -e '^ninja: no work to do\.$' -e '^$' || true
else
  "${build[@]}"
fi
