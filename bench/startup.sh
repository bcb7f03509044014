#!/usr/bin/env bash
# Start-up times of whole processes, the way a player meets them:
#   - the window's first frame: `zorbly --quit-after-first-frame` against bare_window, a bare
#     SDL program that opens the same window and presents one frame (goal: within 1.2 times);
#   - a headless start and quit: `zorbly --headless --script` of a one-line `quit` script
#     (goal: under 50 ms).
# As a second yardstick, bare_window --draw also draws one of each kind of primitive the game
# draws: on a software graphics driver the first use of each costs more than the rest of a bare
# start, so it shows how much of the gap is the driver's and how much the game's.
# The window programs run in turn, so a machine that speeds up or slows down during the run
# moves them alike. Each figure is the median of RUNS runs (default 21), after one run of
# each that is not counted. Without a display an Xvfb server is started for the window runs.
#
#   bench/startup.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
export LC_ALL=C  # decimal points in the clock readings

build=${1:-build/release}
runs=${RUNS:-21}
zorbly=$build/zorbly
bare=$build/bare_window
for exe in "$zorbly" "$bare"; do
  [ -x "$exe" ] || { echo "startup.sh: no $exe; build first (cmake --build --preset release)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
echo quit >"$work/quit.txt"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "startup.sh: no display and no Xvfb (apt-get install xvfb)" >&2; exit 2; }
  for n in $(seq 90 110); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

# Seconds one run of the command takes, start to exit.
seconds() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "startup.sh: failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{ printf "%.6f\n", $2 - $1 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

game_window=("$zorbly" --quit-after-first-frame --data-dir "$work/data-window")
game_headless=("$zorbly" --headless --script "$work/quit.txt" --data-dir "$work/data-headless")

# Not counted: the data folders and the system's caches are made here.
seconds "${game_window[@]}" >/dev/null
seconds "$bare" >/dev/null
seconds "$bare" --draw >/dev/null
seconds "${game_headless[@]}" >/dev/null

: >"$work/game" >"$work/bare" >"$work/drawn" >"$work/ratio" >"$work/ratio-drawn" >"$work/headless"
for _ in $(seq "$runs"); do
  g=$(seconds "${game_window[@]}")
  b=$(seconds "$bare")
  d=$(seconds "$bare" --draw)
  echo "$g" >>"$work/game"
  echo "$b" >>"$work/bare"
  echo "$d" >>"$work/drawn"
  echo "$g $b" | awk '{ printf "%.4f\n", $1 / $2 }' >>"$work/ratio"
  echo "$g $d" | awk '{ printf "%.4f\n", $1 / $2 }' >>"$work/ratio-drawn"
  seconds "${game_headless[@]}" >>"$work/headless"
done

printf 'first frame, game                 %.3f s (median of %d)\n' "$(median <"$work/game")" "$runs"
printf 'first frame, bare window          %.3f s\n' "$(median <"$work/bare")"
printf 'first frame, bare window --draw   %.3f s\n' "$(median <"$work/drawn")"
printf 'game / bare, run by run           %.2f (goal: at most 1.2)\n' "$(median <"$work/ratio")"
printf 'game / bare --draw, run by run    %.2f\n' "$(median <"$work/ratio-drawn")"
printf 'headless start and quit           %.3f s (goal: under 0.050)\n' "$(median <"$work/headless")"
