#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite headless.
#   scripts/test.sh [extra ctest arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" test
"$here/scripts/build.sh" "$here/build-test" -DLUMIVUE_BUILD_TESTS=ON -DLUMIVUE_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# The decoders once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# over every test picture our image-format plug-ins claim.
sanitized='test_imageio_walk test_qimagemill_io test_qimagemill_colour test_qimagemill_qtformats test_qimagemill_noprofile'
"$here/scripts/build.sh" "$here/build-asan" -DLUMIVUE_SANITIZE=ON -DLUMIVUE_BUILD_BENCH=OFF --target $sanitized
(cd "$here/build-asan" && ctest --output-on-failure -j "$(nproc)" -R "^($(echo $sanitized | tr ' ' '|'))\$" >/dev/null) \
  || (cd "$here/build-asan" && ctest --output-on-failure --rerun-failed; exit 1)

cd "$here/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
