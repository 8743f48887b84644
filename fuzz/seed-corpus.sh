#!/usr/bin/env bash
# Gathers each fuzz target's seeds into OUT/<target>/: test pictures written by
# others (from LUMIVUE_TESTDATA, else ../shared/testdata beside the checkout)
# and the few small seeds kept in fuzz/seeds/. Seeds are copied, never committed.
#   fuzz/seed-corpus.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
testdata=${LUMIVUE_TESTDATA:-$here/../../shared/testdata}
max_bytes=$((512 * 1024))

# copy TARGET PREFIX TAG FILES...: each file, after PREFIX (printf escapes), under
# a name made of TAG and its path.
copy() {
  local target=$1 prefix=$2 tag=$3; shift 3
  local f name
  for f in "$@"; do
    [ -f "$f" ] && [ "$(stat -c %s "$f")" -le $max_bytes ] || continue
    name=${f#"$testdata"/}
    name=$tag${name//\//_}
    if [ -n "$prefix" ]; then
      { printf "$prefix"; cat "$f"; } >"$out/$target/$name"
    else
      cp "$f" "$out/$target/$name"
    fi
  done
}

pictures() { # folder, name patterns...
  local folder=$testdata/$1; shift
  [ -d "$folder" ] || return 0
  local args=()
  for p in "$@"; do args+=(-o -iname "$p"); done
  find "$folder" -type f \( "${args[@]:1}" \) | sort
}

targets=(fuzz_bmp fuzz_png fuzz_tiff fuzz_jpeg fuzz_exif fuzz_orientation fuzz_zrle fuzz_handover fuzz_thumbcache)
for t in "${targets[@]}"; do
  rm -rf "${out:?}/$t"
  mkdir -p "$out/$t"
  [ -d "$here/seeds/$t" ] && cp "$here/seeds/$t"/* "$out/$t/"
done
[ -d "$testdata" ] || { echo "seed-corpus: no test pictures at $testdata; kept seeds only" >&2; exit 0; }

mapfile -t bmp < <(pictures bmp '*.bmp' '*.dib')
mapfile -t png < <(pictures png '*.png')
mapfile -t tiff < <(pictures tiff '*.tif' '*.tiff')
mapfile -t jpeg < <(pictures jpeg '*.jpg' '*.jpeg')
mapfile -t exif < <(pictures exif '*.jpg' '*.jpeg')
copy fuzz_bmp '' '' "${bmp[@]}"
copy fuzz_png '' '' "${png[@]}"
copy fuzz_tiff '' '' "${tiff[@]}"
# The JPEG target's first seven bytes choose a clip and a scaled size: none,
# a clip of 40×32 at 8,8, and a 48×36 thumbnail.
copy fuzz_jpeg '\x00\x00\x00\x00\x00\x00\x00' '' "${jpeg[@]}"
copy fuzz_jpeg '\x01\x01\x01\x05\x04\x00\x00' clip- "${jpeg[@]::${#jpeg[@]}/2}"
copy fuzz_jpeg '\x02\x00\x00\x00\x00\x0c\x09' scaled- "${jpeg[@]:${#jpeg[@]}/2}"
copy fuzz_exif '' '' "${exif[@]}"
copy fuzz_orientation '' '' "${exif[@]}"
# The run-length files share the bitmap headers.
copy fuzz_zrle '' '' "${bmp[@]}"
