#!/usr/bin/env bash
# Whole-process comparison of qimagemill-tool with vips and ImageMagick on one
# picture: best wall time of a few runs for a screen fit, a quarter turn and a
# mirror. Needs libvips-tools and imagemagick.
#   bench/qimagemill/compare-peers.sh BUILD_DIR PICTURE [RUNS]
set -euo pipefail
build=$1
picture=$2
runs=${3:-5}
tool="$build/bench/qimagemill-tool"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() {
  local best_ms=
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_ms"
}

row() {
  local name=$1; shift
  printf '%-34s %6s ms\n' "$name" "$(best "$@")"
}

echo "picture: $picture ($(vipsheader "$picture" 2>/dev/null || echo '?')), best of $runs"
row "decode+encode only (vips copy)"  vips copy "$picture" "$out/copy.jpg"
row "fit 1920, qimagemill-tool"       "$tool" thumb "$picture" "$out/a.jpg" 1920
row "fit 1920, vipsthumbnail"         vipsthumbnail "$picture" -s 1920 -o "$out/b.jpg"
row "fit 1920, vips resize"           vips resize "$picture" "$out/c.jpg" 0.32
row "fit 1920, ImageMagick -resize"   convert "$picture" -resize 1920x1920 "$out/d.jpg"
row "quarter turn, qimagemill-tool"   "$tool" rotate "$picture" "$out/e.jpg" 90
row "quarter turn, vips rot"          vips rot "$picture" "$out/f.jpg" d90
row "quarter turn, ImageMagick"       convert "$picture" -rotate 90 "$out/g.jpg"
row "mirror, qimagemill-tool"         "$tool" mirror "$picture" "$out/h.jpg" h
row "mirror, vips flip"               vips flip "$picture" "$out/i.jpg" horizontal
row "mirror, ImageMagick -flop"       convert "$picture" -flop "$out/j.jpg"
echo "qimagemill-tool phases (fit):"
"$tool" thumb "$picture" "$out/a.jpg" 1920
