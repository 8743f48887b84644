#!/usr/bin/env bash
# Launch to picture on screen: lumivue against the other viewers installed by
# `scripts/deps.sh bench`, under Xvfb at 1600 x 1000 with openbox maximising
# every normal window (WINDOW_MANAGER=none: a bare X server).
#   bench/launch/run-launch.sh BUILD_DIR [NAME=COMMAND ...]
# lumivue is BUILD_DIR/bin/lumivue; NAME=COMMAND adds more of ours (e.g. an
# earlier build: before=/elsewhere/bin/lumivue), raced like the peers but not
# counted as one. COMMAND takes the picture as its last argument.
# Cases: a 24-megapixel JPEG alone in its folder, a 12-megapixel PNG alone, one
# of 30 12-megapixel JPEGs in a folder, and no picture (the window drawn);
# CASES=giga adds the first rows of a 40000 x 30000 JPEG on screen (not by
# default: the peers decode all of it first).
# Each launch runs cold (a new home folder: no settings, no caches) and warm
# (the program's own home kept from its earlier launches). Round 0 warms up
# and is not counted; before each round the machine is let to calm down.
# Variables: RUNS, CASES, PEERS, LOAD_MAX, LOAD_WAIT, STILL_MS, KEEP_SHOTS,
# RESULTS, LAUNCH_DATA, WINDOW_MANAGER (see README.md).
set -euo pipefail
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-7}
cases=(${CASES:-jpeg24 png12 folder empty})
still=${STILL_MS:-300}

. "$here/launch-lib.sh"
launch_setup launch-results

make_pictures
case " ${cases[*]} " in *" giga "*) make_giga ;; esac
start_display
add_programs "feh nsxiv ristretto qimgv geeqie gwenview eog gthumb" "$@"

echo "results in $results"
for round in $(seq 0 "$runs"); do
  wait_quiet
  for case in "${cases[@]}"; do
    for name in "${names[@]}"; do
      for mode in cold warm; do
        launch "$round" "$case" "$name" "$mode"
      done
    done
  done
done
[ "${KEEP_SHOTS:-0}" = 1 ] && keep_shots
report
