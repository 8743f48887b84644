#!/usr/bin/env bash
# Resident memory while showing one picture: lumivue against the other viewers
# installed by `scripts/deps.sh bench`, on the display run-launch.sh makes
# (Xvfb 1600 x 1000, openbox maximising every window).
#   bench/launch/run-memory.sh BUILD_DIR [NAME=COMMAND ...]
# Each program opens the picture cold (a new home folder) and warm (its home
# kept from its earlier launches; round 0 is not counted); after HOLD seconds
# (6) the peak resident
# memory of its first process (VmHWM) and the resident memory of its whole
# process group (helpers and workers too) are read, then it is ended.
# Variables: RUNS (5), CASES (jpeg24), PEERS, HOLD, LOAD_MAX, LOAD_WAIT,
# RESULTS, LAUNCH_DATA, WINDOW_MANAGER (as run-launch.sh).
set -euo pipefail
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
cases=(${CASES:-jpeg24})
hold=${HOLD:-6}

. "$here/launch-lib.sh"
launch_setup memory-results

# KiB of a /proc/PID/status field, 0 when the process is gone.
status_kib() { awk -v f="$2" '$1 == f { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# The resident KiB of every process in the group PGID.
group_kib() {
  local pid sum=0
  for pid in $(ps -o pid= -g "$1" 2>/dev/null); do
    sum=$((sum + $(status_kib "$pid" VmRSS:)))
  done
  echo "$sum"
}

# One showing; appends "case mode name round peak_MiB group_MiB" to memory.tsv.
measure() {
  local round=$1 case=$2 name=$3 mode=$4 home=$work/homes/$3 look picture pid peak group
  [ "$mode" = cold ] && { home=$work/homes/cold; rm -rf "$home"; }
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  case_args "$case"
  (cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u LUMIVUE_DATA_DIR -u QT_QPA_PLATFORM HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home/runtime" \
    LUMIVUE_SCOPE="memorybench$$" setsid ${command[$name]} "${picture[@]}" >/dev/null 2>&1) &
  pid=$!
  sleep "$hold"
  # setsid runs the program in the same process when it is not a group leader.
  peak=$(status_kib "$pid" VmHWM:)
  group=$(group_kib "$pid")
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "$mode" "$name" "$round" $((peak / 1024)) $((group / 1024)) >>"$results/memory.tsv"
  settle
}

make_pictures
start_display
add_programs "feh nsxiv qimgv" "$@"

echo "results in $results"
for round in $(seq 0 "$runs"); do
  wait_quiet
  for case in "${cases[@]}"; do
    for name in "${names[@]}"; do
      for mode in cold warm; do measure "$round" "$case" "$name" "$mode"; done
    done
  done
done
for case in "${cases[@]}"; do
  echo
  echo "$case after ${hold} s: peak resident MiB of the program's first process, median (min-max) of $runs, ratio to the lightest peer"
  awk -F '\t' -v c="$case" -v col=5 -v names="${names[*]}" -v ours="$ours" -f "$here/report.awk" "$results/memory.tsv"
  echo "  resident MiB of its whole process group at that moment"
  awk -F '\t' -v c="$case" -v col=6 -v names="${names[*]}" -v ours="$ours" -f "$here/report.awk" "$results/memory.tsv"
done | tee "$results/tables.txt"
