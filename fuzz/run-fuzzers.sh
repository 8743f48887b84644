#!/usr/bin/env bash
# Builds the fuzz build (clang, sanitizers) and runs every fuzz target for
# SECONDS each (default 60), one after the other, from its seeds; what a target
# finds lands in build-fuzz/fuzz/findings/<target>/.
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=$here/build-fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_bmp fuzz_png fuzz_tiff fuzz_jpeg fuzz_exif fuzz_orientation fuzz_zrle fuzz_handover fuzz_thumbcache fuzz_quality
  fuzz_zephrola fuzz_copydata fuzz_pdf fuzz_pagereply fuzz_thumbreply fuzz_contentrange fuzz_eps
  fuzz_replyenvelope fuzz_stringcipher fuzz_serviceform fuzz_resulturl
  fuzz_transferframe fuzz_jpegmarkers fuzz_safefilename fuzz_qoi fuzz_jpegrestart fuzz_pngidat fuzz_jpegdc)

CC=clang CXX=clang++ "$here/scripts/build.sh" "$build" -DLUMIVUE_BUILD_FUZZ=ON -DLUMIVUE_SANITIZE=ON \
  -DLUMIVUE_BUILD_TESTS=ON -DLUMIVUE_BUILD_BENCH=OFF --target "${targets[@]}"
"$here/fuzz/seed-corpus.sh" "$build/fuzz/corpus"

for t in "${targets[@]}"; do
  work=$build/fuzz/work/$t findings=$build/fuzz/findings/$t
  mkdir -p "$work" "$findings"
  echo "== $t: $seconds s"
  # shellcheck disable=SC2046
  "$build/fuzz/$t" $(cat "$build/fuzz/$t.options") -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$build/fuzz/corpus/$t" 2>&1 | grep -E '^#[0-9]+.*(DONE|INITED)|^stat::|ERROR|SUMMARY' || true
done
