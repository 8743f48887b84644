#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite headless.
#   scripts/test.sh [extra ctest arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" test
"$here/scripts/build.sh" "$here/build-test" -DLUMIVUE_BUILD_TESTS=ON -DLUMIVUE_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd "$here/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
