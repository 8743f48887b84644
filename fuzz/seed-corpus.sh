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

targets=(fuzz_bmp fuzz_png fuzz_tiff fuzz_jpeg fuzz_exif fuzz_orientation fuzz_zrle fuzz_handover fuzz_thumbcache fuzz_quality
  fuzz_zephrola fuzz_copydata fuzz_pdf fuzz_pagereply fuzz_thumbreply fuzz_contentrange fuzz_eps
  fuzz_replyenvelope fuzz_stringcipher fuzz_serviceform fuzz_resulturl
  fuzz_transferframe fuzz_jpegmarkers fuzz_safefilename fuzz_qoi fuzz_jpegrestart fuzz_pngidat fuzz_jpegdc)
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
copy fuzz_jpegmarkers '' '' "${exif[@]}"
# The restart entry's layout: an interval of one MCU, 4 MCUs a row, 64 rows,
# 48 rows left; the camera files among these have restart markers.
copy fuzz_jpegrestart '\x00\x01\x00\x04\x00\x40\x00\x30' '' "${exif[@]}"
# The whole-stream PNG target: the layout bytes and the joined IDAT data of the
# small non-interlaced test PNGs of 8 or 16 bits.
python3 - "$out/fuzz_pngidat" "${png[@]}" <<'PY'
import os, struct, sys
out, files = sys.argv[1], sys.argv[2:]
kinds = {0: 0, 2: 1, 3: 2, 4: 3, 6: 4}
for path in files:
    data = open(path, 'rb').read()
    at, idat, ihdr = 8, b'', None
    while at + 12 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        if kind == b'IHDR':
            ihdr = data[at + 8:at + 21]
        elif kind == b'IDAT':
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    if not ihdr or len(ihdr) < 13 or not idat:
        continue
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', ihdr)
    if interlace or depth not in (8, 16) or colour not in kinds or not 0 < width <= 64 or not 0 < height <= 64:
        continue
    name = os.path.basename(path)
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([kinds[colour], 1 if depth == 8 else 0, width - 1, height - 1]) + idat)
PY
# The DC decoder reads whole JPEG files.
copy fuzz_jpegdc '' '' "${jpeg[@]}" "${exif[@]}"
# The run-length files share the bitmap headers.
copy fuzz_zrle '' '' "${bmp[@]}"

# The quality estimate reads a DQT segment's body: those of the test JPEGs.
python3 - "$out/fuzz_quality" "${jpeg[@]}" "${exif[@]}" <<'PY'
import os, sys
out, files = sys.argv[1], sys.argv[2:]
for path in files:
    data = open(path, 'rb').read()
    at, n = 2, 0
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] not in (0xDA, 0xD9):
        length = int.from_bytes(data[at + 2:at + 4], 'big')
        if data[at + 1] == 0xDB:
            body = data[at + 4:at + 2 + length]
            name = os.path.basename(path) + '-dqt%d' % n
            open(os.path.join(out, name), 'wb').write(body)
            n += 1
        at += 2 + length
PY

# Zephrola documents: zip archives around small test JPEGs, the preview entry
# stored and deflated, beside other entries and alone.
mapfile -t previews < <(printf '%s\n' "${jpeg[@]}" | while read -r f; do
  [ "$(stat -c %s "$f")" -le 32768 ] && echo "$f"; done | head -n 8)
python3 - "$out/fuzz_zephrola" "${previews[@]}" <<'PY'
import os, sys, zipfile
out, files = sys.argv[1], sys.argv[2:]
for i, path in enumerate(files):
    data = open(path, 'rb').read()
    method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(os.path.join(out, 'doc-%d.zpd' % i), 'w', method) as z:
        if i % 3 == 0:
            z.writestr('document.xml', '<document pages="1"/>')
        z.writestr('preview_01.jpg', data)
PY

# Copy-data streams: one block, two blocks back to back, an empty block.
printf '\x07\0\0\0\0\0\0\0\x05\0\0\0hello' >"$out/fuzz_copydata/one-block"
printf '\x01\0\0\0\0\0\0\0\x03\0\0\0abc\x02\0\0\0\0\0\0\0\x02\0\0\0de' >"$out/fuzz_copydata/two-blocks"
printf '\x09\0\0\0\0\0\0\0\0\0\0\0' >"$out/fuzz_copydata/empty-block"

mapfile -t pdf < <(pictures pdf '*.pdf' '*.ai')
copy fuzz_pdf '' '' "${pdf[@]}"

mapfile -t eps < <(pictures eps '*.eps' '*.ps')
copy fuzz_eps '' '' "${eps[@]}"
