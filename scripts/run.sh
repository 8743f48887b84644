#!/usr/bin/env bash
# Installs what lumivue needs, builds it and starts the viewer, on an optional picture.
#   scripts/run.sh [picture]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" build
"$here/scripts/build.sh" "$here/build" -DLUMIVUE_BUILD_TESTS=OFF -DLUMIVUE_BUILD_BENCH=OFF
exec "$here/build/bin/lumivue" "$@"
