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
grep -q '^MimeType=.*image/jpeg;' "$desktop" || fail "desktop entry does not associate JPEG"
grep -q '^Exec=lumivue %F' "$desktop" || fail "desktop entry does not pass files"
[ -f "$prefix/share/icons/hicolor/scalable/apps/lumivue.svg" ] || fail "icon missing"

# The installed program must not reach back into the build tree for libraries.
if ldd "$dir/lumivue" | grep -q "$build"; then fail "installed program links the build tree"; fi
if ldd "$dir/lumivue" | grep -q 'not found'; then fail "installed program misses a library"; fi

export TMPDIR="$work/tmp" LUMIVUE_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$TMPDIR"
"$prefix/bin/lumivue" >"$work/out.txt" 2>&1 &
pid=$!
log="$TMPDIR/kstmp/LumiVueLog.txt"
for _ in $(seq 100); do
  grep -qs "CKSMainWindow init finished" "$log" && break
  sleep 0.1
done
grep -qs "CKSMainWindow init finished" "$log" || { cat "$work/out.txt"; fail "installed program did not start"; }
[ -d "$LUMIVUE_DATA_DIR/lumivue" ] || fail "no application-data folder"
[ "$(stat -c %a "$LUMIVUE_DATA_DIR/lumivue")" = 700 ] || fail "application-data folder readable by others"
kill -TERM $pid
wait $pid || fail "program did not end cleanly"
grep -q "CApplication finish" "$log" || fail "no orderly shut-down"
echo "install layout and installed start OK"
