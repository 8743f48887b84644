#!/usr/bin/env bash
# Launch -> 24-megapixel JPEG fitted on screen, under Xvfb with openbox at
# 1600 x 1000 (WINDOW_MANAGER=none: a bare X server), each program started
# RUNS times, interleaved, after a warm-up.
#   bench/launch/run-launch.sh BUILD_DIR NAME=PROGRAM [NAME=PROGRAM ...]
# PROGRAM is a command that takes the picture path as its last argument,
# e.g. lumivue=build-test/bin/lumivue before=/elsewhere/bin/lumivue feh=feh.
# Prints each program's median and range in milliseconds.
set -euo pipefail
build=$(cd "$1" && pwd); shift
runs=${RUNS:-7}
probe="$build/bench/launchprobe"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A photo-like picture with a flat patch in its middle that the probe looks for.
mkdir -p "$work/pictures" "$work/home"
convert -size 6000x4000 plasma:fractal -blur 0x1 \
  -fill 'rgb(200,60,180)' -draw 'rectangle 2000,1333 4000,2666' -quality 92 "$work/pictures/photo.jpg"

Xvfb :77 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
sleep 1
export DISPLAY=:77 HOME="$work/home" TMPDIR="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
if [ "${WINDOW_MANAGER:-openbox}" = openbox ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
fi

# The middle of the viewer area (left of the panel, below the header): the
# window is maximised by openbox, and at its minimum size on a bare server.
probe_at=(650 520 200 60 180)
[ "${WINDOW_MANAGER:-openbox}" = openbox ] || probe_at=(523 400 200 60 180)
declare -A times
for round in $(seq 0 "$runs"); do
  for entry in "$@"; do
    name=${entry%%=*}
    ms=$("$probe" "${probe_at[@]}" -- ${entry#*=} "$work/pictures/photo.jpg" 2>/dev/null || echo fail)
    sleep 1
    [ "$round" -eq 0 ] && continue   # warm-up
    times[$name]+="$ms "
  done
done
for entry in "$@"; do
  name=${entry%%=*}
  printf '%s: %s\n' "$name" "$(echo ${times[$name]} | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {printf "median %s ms (%s-%s)", a[int((NR+1)/2)], a[1], a[NR]}')"
done
