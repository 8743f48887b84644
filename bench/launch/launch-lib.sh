# The pieces of run-launch.sh and run-memory.sh: settings, pictures, display,
# one launch, the tables. Sourced after `build` and `here` are set.

# The settings both share, a scratch folder and the traps that clean up.
# RESULTS_KIND names the folder of results under the build's bench folder.
launch_setup() {
  load_max=${LOAD_MAX:-0.8}
  load_wait=${LOAD_WAIT:-120}
  data=${LAUNCH_DATA:-$build/bench/launch-data}
  results=${RESULTS:-$build/bench/$1/$(date +%Y%m%d-%H%M%S)}
  probe="$build/bench/launchprobe"
  magenta=(200 60 180)
  [ -x "$probe" ] || { echo "no $probe: build the launchprobe target" >&2; exit 1; }
  work=$(mktemp -d)
  mkdir -p "$results" "$work/homes"
  trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM
}

# A photo-like picture (plasma with noise, so it compresses like a photo) with
# a flat patch over its middle third that the probe looks for.
photo() {
  local w=$1 h=$2 seed=$3 out=$4
  convert -size $((w / 4))x$((h / 4)) -seed "$seed" plasma:fractal -resize "${w}x${h}!" \
    -attenuate 0.4 +noise Gaussian -fill "rgb(${magenta[0]},${magenta[1]},${magenta[2]})" \
    -draw "rectangle $((w / 3)),$((h / 3)) $((2 * w / 3)),$((2 * h / 3))" -quality 92 "$out"
}

make_pictures() {
  [ -f "$data/complete-1" ] && return
  echo "making the test pictures in $data (once; a few minutes)"
  rm -rf "$data"
  mkdir -p "$data/jpeg24" "$data/png12" "$data/folder"
  photo 6000 4000 1 "$data/jpeg24/photo.jpg"
  photo 4000 3000 2 "$data/png12/photo.png"
  for i in $(seq -w 1 30); do photo 4000 3000 $((10#$i + 10)) "$data/folder/photo-$i.jpg"; done
  touch "$data/complete-1"
}

# A 40000 x 30000 JPEG (the 24-megapixel photo repeated) whose first 1500
# rows are a flat band of the probe's colour, for the case "giga": the probe
# fires when the top of the fitted picture shows, however long the rest
# takes. Made once, only when that case runs (about a minute, 150 MB).
make_giga() {
  [ -f "$data/complete-giga-1" ] && return
  echo "making the 40000 x 30000 picture in $data/giga (once)"
  mkdir -p "$data/giga"
  local tmp=$data/giga/tmp
  mkdir -p "$tmp"
  vips embed "$data/jpeg24/photo.jpg" "$tmp/base.jpg[Q=90]" 0 0 40000 30000 --extend repeat
  vips black "$tmp/black.v" 40000 1500 --bands 3
  vips linear "$tmp/black.v" "$tmp/band.v" "1 1 1" "${magenta[*]}" --uchar
  vips insert "$tmp/base.jpg" "$tmp/band.v" "$data/giga/giga.jpg[Q=85,strip]" 0 0
  rm -rf "$tmp"
  touch "$data/complete-giga-1"
}

# The options that make a peer fit the picture to its window as the others do.
peer_command() {
  case $1 in
    feh) echo "feh --scale-down" ;;
    *) echo "$1" ;;
  esac
}

# lumivue, then NAME=COMMAND programs of ours, then the installed PEERS (or
# the given defaults); `ours` counts ours.
declare -A command
names=()
add_program() { names+=("$1"); command[$1]=$2; }
add_programs() {
  local defaults=$1 entry peer
  shift
  add_program lumivue "$build/bin/lumivue"
  for entry in "$@"; do add_program "${entry%%=*}" "${entry#*=}"; done
  ours=${#names[@]}
  for peer in ${PEERS-$defaults}; do
    if command -v "$peer" >/dev/null; then
      add_program "$peer" "$(peer_command "$peer")"
    else
      echo "skipped $peer: not installed (scripts/deps.sh bench installs the peers)"
    fi
  done
}

# Xvfb on a free display, a private session bus (the GTK and KDE viewers
# expect one) and openbox told to maximise every normal window, so every
# viewer fits the picture into the same screen.
start_display() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$work/display")
  # What the bus starts (the accessibility bus, settings services) keeps out of the real home.
  mkdir -p "$work/bus-home"
  HOME=$work/bus-home dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
  bus_pid=$(sed -n 2p "$work/bus")
  check_probe
  [ "${WINDOW_MANAGER:-openbox}" = openbox ] || return 0
  cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*" type="normal"><maximized>yes</maximized></application>
  </applications>
</openbox_config>
EOF
  openbox --sm-disable --config-file "$work/rc.xml" >/dev/null 2>&1 &
  for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
}

# One check of the probe: "fires" or "silent" expected of PROBE_ARGS -- PROGRAM.
expect_probe() {
  local want=$1 got=silent
  shift
  HOME=$work/check "$probe" --timeout 3000 "$@" >/dev/null 2>&1 && got=fires
  [ "$got" = "$want" ] || { echo "probe check failed: expected $want, it was $got: $*" >&2; exit 1; }
}

# The probe's own checks, on the bare display before any timing: it fires on
# the patch in a large new window and on a drawn new window, and stays silent
# without a new window, on a window left as the server showed it (black), on the
# patch in a splash-sized window and in a window that was there before the start.
check_probe() {
  command -v feh >/dev/null || { echo "probe checks skipped: they show their windows with feh"; return 0; }
  local c=$work/check at=(--at 300 200 "${magenta[@]}") shown
  mkdir -p "$c"
  convert -size 600x400 xc:black "$c/flat.png"
  convert -size 600x400 pattern:checkerboard -fill "rgb(${magenta[0]},${magenta[1]},${magenta[2]})" \
    -draw 'rectangle 150,100 450,300' "$c/patch.png"
  convert -size 300x200 xc:"rgb(${magenta[0]},${magenta[1]},${magenta[2]})" "$c/splash.png"
  expect_probe fires "${at[@]}" -- feh -g 600x400+0+0 "$c/patch.png"
  expect_probe fires -- feh -g 600x400+0+0 "$c/patch.png"
  expect_probe silent -- sleep 4
  expect_probe silent -- feh -g 600x400+0+0 "$c/flat.png"
  expect_probe silent --at 100 100 "${magenta[@]}" -- feh -g 300x200+0+0 "$c/splash.png"
  HOME=$c feh -g 600x400+0+0 "$c/patch.png" &
  shown=$!
  sleep 1
  expect_probe silent "${at[@]}" -- sleep 4
  kill "$shown"
  wait "$shown" 2>/dev/null || true
  echo "probe checks passed"
}

# Waits until the 1-minute load is at most LOAD_MAX, for LOAD_WAIT seconds at most.
wait_quiet() {
  local waited=0
  while awk -v max="$load_max" '{ exit !($1 > max) }' /proc/loadavg; do
    if [ "$waited" -ge "$load_wait" ]; then
      echo "warning: load $(cut -d ' ' -f 1 /proc/loadavg) is above $load_max after ${waited} s; going on" >&2
      return
    fi
    sleep 5
    waited=$((waited + 5))
  done
}

# Sets what a case opens (picture) and what the probe looks for (look).
case_args() {
  look=(--at ${PROBE_AT:-780 520} "${magenta[@]}")
  case $1 in
    jpeg24) picture=("$data/jpeg24/photo.jpg") ;;
    png12) picture=("$data/png12/photo.png") ;;
    folder) picture=("$data/folder/photo-15.jpg") ;;
    empty) picture=() look=() ;;
    # Inside the band over the picture's top rows: a fitted 4:3 picture's top
    # edge is at the top of the view, about 40 px down the screen.
    giga) picture=("$data/giga/giga.jpg") look=(--at ${PROBE_AT_GIGA:-650 64} "${magenta[@]}") ;;
    *) echo "unknown case $1" >&2; exit 1 ;;
  esac
}

# One launch; appends "case mode name round ms cpu_ms" (ms: a number or "fail";
# cpu_ms: the program's processor time by then) to times.tsv.
launch() {
  local round=$1 case=$2 name=$3 mode=$4 home ms cpu look picture
  home=$work/homes/$name
  [ "$mode" = cold ] && { home=$work/homes/cold; rm -rf "$home"; }
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  case_args "$case"
  rm -f "$work/shot.ppm"
  ms=$(cd "$home" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u LUMIVUE_DATA_DIR -u QT_QPA_PLATFORM HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home/runtime" \
    LUMIVUE_SCOPE="launchbench$$" \
    "$probe" --still "$still" --shot "$work/shot.ppm" "${look[@]}" -- ${command[$name]} "${picture[@]}" \
    2> >(sed "s/^/$case $mode $name $round: /" >>"$results/probe.log")) || ms=fail
  read -r ms cpu <<<"$ms"
  [ "$ms" = fail ] && cpu=fail
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "$mode" "$name" "$round" "$ms" "${cpu:-fail}" >>"$results/times.tsv"
  if [ "${KEEP_SHOTS:-0}" = 1 ] && [ -f "$work/shot.ppm" ]; then
    mkdir -p "$results/shots"
    mv "$work/shot.ppm" "$results/shots/$case-$mode-$name-$round$([ "$ms" = fail ] && echo -failed).ppm"
  fi
  settle
}

# Lets the last program's windows go before the next starts.
settle() {
  if [ "${WINDOW_MANAGER:-openbox}" = openbox ]; then
    for _ in $(seq 30); do [ -z "$(wmctrl -l 2>/dev/null)" ] && break; sleep 0.1; done
  fi
  sleep 0.5
}

keep_shots() {
  local shot
  for shot in "$results"/shots/*.ppm; do
    [ -f "$shot" ] && convert "$shot" "${shot%.ppm}.png" && rm "$shot"
  done
  return 0
}

case_title() {
  case $1 in
    jpeg24) echo "launch -> 24 MP JPEG fitted on screen" ;;
    png12) echo "launch -> 12 MP PNG on screen" ;;
    folder) echo "launch -> one of 30 12 MP JPEGs in its folder on screen" ;;
    empty) echo "launch -> empty window drawn (no picture)" ;;
    giga) echo "launch -> first rows of a 40000 x 30000 JPEG on screen" ;;
  esac
}

# Per case: median (min-max) ms per program, cold and warm, and its ratio to
# the fastest peer's median.
report() {
  local case
  for case in "${cases[@]}"; do
    echo
    echo "$(case_title "$case") — ms, median (min-max) of $runs, ratio to the fastest peer"
    awk -F '\t' -v c="$case" -v col=5 -v names="${names[*]}" -v ours="$ours" -f "$here/report.awk" "$results/times.tsv"
    echo "  the same launches: processor ms the program had spent when the picture showed"
    awk -F '\t' -v c="$case" -v col=6 -v names="${names[*]}" -v ours="$ours" -f "$here/report.awk" "$results/times.tsv"
  done | tee "$results/tables.txt"
}
