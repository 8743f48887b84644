#!/usr/bin/env bash
set -euo pipefail
build=$1
work=$(mktemp -d)
# The helper lumivue starts may have missed the start-up reports and wait for
# the next start; end it with the rest.
trap 'kill $pid 2>/dev/null || true; pkill -f "$work/prefix/lib/lumivue/zphelper" || true; rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$prefix/lib/lumivue"
for f in lumivue zphelper libqimagemill.so.1 plugins/imageformats/librawcam.so setting/setting.ini \
         skin/dark/color.json language/translator_chs.qm language/translator_enu.qm; do
  [ -e "$dir/$f" ] || fail "$dir/$f missing"
done
[ -d "$dir/fonts" ] || fail "fonts folder missing"
[ -d "$dir/share/color/icc" ] || fail "colour profile folder missing"
[ -x "$prefix/bin/lumivue" ] || fail "launcher missing"
desktop="$prefix/share/applications/lumivue.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
desktop-file-validate "$desktop" || fail "desktop entry not valid"
for type in image/jpeg image/png image/tiff image/x-nikon-nef application/pdf image/x-eps; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not associate $type"
done
grep -q '^Exec=lumivue %F' "$desktop" || fail "desktop entry does not pass files"
metainfo="$prefix/share/metainfo/org.lumivue.viewer.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo not valid"
grep -q '<mediatype>image/jpeg</mediatype>' "$metainfo" || fail "metainfo does not name JPEG"
# One version everywhere, with the four parts the upgrade check compares.
version=$("$prefix/bin/lumivue" --version | sed -n 's/^lumivue //p')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version '$version' has not four parts"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo does not name version $version"
[ -f "$prefix/share/icons/hicolor/scalable/apps/lumivue.svg" ] || fail "icon missing"
for side in 16 22 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/lumivue.png"
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${side}x${side}" ] || fail "icon $icon missing or not ${side}x${side}"
done

# The installed program must not reach back into the build tree for libraries.
if ldd "$dir/lumivue" | grep -q "$build"; then fail "installed program links the build tree"; fi
if ldd "$dir/lumivue" | grep -q 'not found'; then fail "installed program misses a library"; fi

export TMPDIR="$work/tmp" LUMIVUE_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$TMPDIR"
# Started as a file manager's "Open with" does: the entry's Exec line with the
# file in place of %F, the launcher found on PATH.
picture="$work/a photo.png"
convert -size 64x48 gradient:red-blue "$picture"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program=${exec_line%% *}
[ "${exec_line#* }" = "%F" ] || fail "unexpected Exec line: $exec_line"
PATH="$prefix/bin:$PATH" QT_LOGGING_RULES="lumivue.startup.info=true" "$program" "$picture" >"$work/out.txt" 2>&1 &
pid=$!
log="$TMPDIR/kstmp/LumiVueLog.txt"
for _ in $(seq 100); do
  grep -qs "CKSMainWindow init finished" "$log" && break
  sleep 0.1
done
grep -qs "CKSMainWindow init finished" "$log" || { cat "$work/out.txt"; fail "installed program did not start"; }
for _ in $(seq 100); do
  grep -qs "picture decoded" "$work/out.txt" && break
  sleep 0.1
done
grep -qs "picture decoded" "$work/out.txt" || { cat "$work/out.txt"; fail "the picture named on the Exec line was not opened"; }
[ -d "$LUMIVUE_DATA_DIR/lumivue" ] || fail "no application-data folder"
[ "$(stat -c %a "$LUMIVUE_DATA_DIR/lumivue")" = 700 ] || fail "application-data folder readable by others"
kill -TERM $pid
wait $pid || fail "program did not end cleanly"
grep -q "CApplication finish" "$log" || fail "no orderly shut-down"
echo "install layout and installed start OK"
