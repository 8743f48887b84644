#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite headless.
#   scripts/test.sh [extra ctest arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" test
"$here/scripts/build.sh" "$here/build-test" -DLUMIVUE_BUILD_TESTS=ON -DLUMIVUE_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# Once more under AddressSanitizer and UndefinedBehaviorSanitizer: the decoders
# over every test picture our image-format plug-ins claim, and the folder
# listing with its threads, its look-ahead decoder and its cache writer, the
# photo list, the page plug-in and its download. The toolkit keeps some allocations until the
# process ends, so leaks are only checked for the decoders and the transfer.
decoders='test_imageio_walk test_imageio_hostile test_jbig2check test_jpegmemorylimit test_jpegrestart test_jpegdcsplit test_epsformat test_qoiformat test_qimagemill_io test_qimagemill_colour test_qimagemill_qtformats test_qimagemill_noprofile'
listing='test_folderlisting test_thumbnailworkers test_lookaheaddecoder test_checkpointwriter test_thumbcachestream test_listingcache test_listingworkers test_mainwindow test_photorowupdates test_pdfplugin test_download test_documentpages'
# The relay, the phone simulator and the reference service these tests start
# are sanitized too, with leak checks; a report in the relay's, the
# simulator's or the service's output fails the test.
transfer='test_relay test_transferrelay test_transferdirect test_transfercontroller'
"$here/scripts/build.sh" "$here/build-asan" -DLUMIVUE_SANITIZE=ON -DLUMIVUE_BUILD_BENCH=OFF --target $decoders $listing $transfer
# A failure shows the run that failed (a rerun could pass and hide why).
sanitized() {
  local names=$1 log=$here/build-asan/sanitized-last.log
  (cd "$here/build-asan" && ctest --output-on-failure -j "$(nproc)" -R "^($(echo $names | tr ' ' '|'))\$" >"$log" 2>&1) \
    || { tail -n 300 "$log"; exit 1; }
}
sanitized "$decoders"
sanitized "$transfer"
ASAN_OPTIONS=detect_leaks=0 sanitized "$listing"

# The fuzz targets (clang, libFuzzer with both sanitizers) replay their seeds
# and the inputs that once broke them, each once.
fuzz_targets='fuzz_bmp fuzz_png fuzz_tiff fuzz_jpeg fuzz_exif fuzz_orientation fuzz_zrle fuzz_handover fuzz_thumbcache
  fuzz_quality fuzz_zephrola fuzz_copydata fuzz_pdf fuzz_pagereply fuzz_thumbreply fuzz_contentrange fuzz_eps
  fuzz_replyenvelope fuzz_stringcipher fuzz_serviceform fuzz_resulturl
  fuzz_transferframe fuzz_jpegmarkers fuzz_safefilename fuzz_qoi fuzz_jpegrestart fuzz_pngidat fuzz_jpegdc'
CC=clang CXX=clang++ "$here/scripts/build.sh" "$here/build-fuzz" -DLUMIVUE_BUILD_FUZZ=ON -DLUMIVUE_SANITIZE=ON \
  -DLUMIVUE_BUILD_TESTS=ON -DLUMIVUE_BUILD_BENCH=OFF --target $fuzz_targets
(cd "$here/build-fuzz" && ctest --output-on-failure -j "$(nproc)" -R '^fuzz_' >/dev/null) \
  || (cd "$here/build-fuzz" && ctest --output-on-failure --rerun-failed; exit 1)

cd "$here/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
