#!/usr/bin/env bash
# The running window's whole-process cost against bare_window --loop, a bare SDL program that
# clears and presents every frame the way App::runWindow paces them, on the renderer the game
# chooses; and against bare_window --loop --gl, the same on the accelerated renderer whatever
# it is (where OpenGL rasterises on the CPU the game takes SDL's software renderer instead, so
# the two yardsticks differ there). The three run side by side in the same run (so a machine
# that other work slows moves them alike), in three loops:
#   - reward: a day's first start at home, under the day's reward (whose tile pulses for ever),
#     nobody touching anything;
#   - idle: the same with the reward closed: home, still;
#   - playing: the reward closed, Play and the tap-to-play pressed, then a shot every 0.4 s
#     across the columns.
# The bare windows get the same clicks at the same places.
# For each: CPU of each process over the measured seconds (after a warm-up), its peak resident
# memory, its frames per second and 99th percentile frame time; and the game/bare ratios
# ("bare" the same renderer, "bare-gl" the accelerated one).
# Goals: idle CPU at most 0.2 times the bare loop's, playing at most 1.2 times, peak memory at
# most 1.1 times, frame pacing as the bare loop.
# Needs Xvfb (when there is no display) and xdotool (apt-get install xvfb xdotool).
#
#   bench/window_loops.sh [BUILD_DIR]      (default: build/release; SECONDS=15 per loop)
set -euo pipefail
export LC_ALL=C

build=${1:-build/release}
secs=${SECONDS_PER_LOOP:-15}
warm=${WARMUP:-4}
zorbly=$build/zorbly
bare=$build/bare_window
for exe in "$zorbly" "$bare"; do
  [ -x "$exe" ] || { echo "window_loops.sh: no $exe; build first" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "window_loops.sh: no xdotool (apt-get install xdotool)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "window_loops.sh: no display and no Xvfb (apt-get install xvfb)" >&2; exit 2; }
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1700x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

# A player past the tutorial; the fixed date makes the day's reward show at every start.
clock=2026-12-24T10:00:00Z
mkdir -p "$work/seed"
printf 'setting finishTutorial int 1\nquit\n' >"$work/prep.txt"
"$zorbly" --headless --script "$work/prep.txt" --data-dir "$work/seed" --clock "$clock" >/dev/null 2>&1

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
window_of() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --pid "$1" 2>/dev/null | tail -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "window_loops.sh: no window for pid $1" >&2
  exit 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# run_pair NAME STEPS: both programs side by side; STEPS is 0 (touch nothing), 1 (close the
# reward) or 2 (close it and play).
run_pair() {
  local name=$1 play=$2
  rm -rf "$work/data" && cp -r "$work/seed" "$work/data"
  ZORBLY_FRAME_STATS=1 "$zorbly" --data-dir "$work/data" --clock "$clock" >"$work/game.out" 2>/dev/null &
  local gp=$!
  "$bare" --loop >"$work/bare.out" 2>/dev/null &
  local bp=$!
  "$bare" --loop --gl >"$work/bgl.out" 2>/dev/null &
  local lp=$!
  pids=("$gp" "$bp" "$lp")
  local gw bw lw
  gw=$(window_of "$gp")
  bw=$(window_of "$bp")
  lw=$(window_of "$lp")
  xdotool windowmove "$gw" 0 0
  xdotool windowmove "$bw" 560 0
  xdotool windowmove "$lw" 1120 0
  sleep "$warm"
  local clicker=
  if [ "$play" -ge 1 ]; then
    for w in "$gw" "$bw" "$lw"; do click "$w" 475 195; done  # the day's reward: close
    sleep 1
  fi
  if [ "$play" = 2 ]; then
    for w in "$gw" "$bw" "$lw"; do click "$w" 270 330; done  # Play
    sleep 1.5
    for w in "$gw" "$bw" "$lw"; do click "$w" 270 500; done  # tap to play
    sleep 0.5
    (
      while :; do
        for x in 90 180 270 360 450 360 270 180; do
          for w in "$gw" "$bw" "$lw"; do click "$w" "$x" 420; done
          sleep 0.4
        done
      done
    ) &
    clicker=$!
  fi
  local g0 b0 l0 g1 b1 l1
  g0=$(ticks "$gp")
  b0=$(ticks "$bp")
  l0=$(ticks "$lp")
  sleep "$secs"
  g1=$(ticks "$gp")
  b1=$(ticks "$bp")
  l1=$(ticks "$lp")
  local gm bm lm
  gm=$(peak_kib "$gp")
  bm=$(peak_kib "$bp")
  lm=$(peak_kib "$lp")
  [ -n "$clicker" ] && kill "$clicker" 2>/dev/null && wait "$clicker" 2>/dev/null || true
  kill -TERM "$gp" "$bp" "$lp"
  wait "$gp" "$bp" "$lp" || true
  pids=()
  local hz
  hz=$(getconf CLK_TCK)
  awk -v name="$name" -v secs="$secs" -v hz="$hz" -v g="$((g1 - g0))" -v b="$((b1 - b0))" \
    -v l="$((l1 - l0))" -v gm="$gm" -v bm="$bm" -v lm="$lm" -v gs="$(cat "$work/game.out")" \
    -v bs="$(cat "$work/bare.out")" -v ls="$(cat "$work/bgl.out")" 'BEGIN {
      gc = 100 * g / hz / secs; bc = 100 * b / hz / secs; lc = 100 * l / hz / secs
      printf "%-8s game CPU %6.1f %%  bare %6.1f %%  ratio %.2f  bare-gl %6.1f %%  ratio %.2f\n",
        name, gc, bc, (bc > 0 ? gc / bc : 0), lc, (lc > 0 ? gc / lc : 0)
      printf "%-8s game peak RSS %6.1f MiB  bare %6.1f MiB  ratio %.2f  bare-gl %6.1f MiB  ratio %.2f\n",
        name, gm / 1024, bm / 1024, gm / bm, lm / 1024, gm / lm
      printf "%-8s game    %s\n%-8s bare    %s\n%-8s bare-gl %s\n", name, gs, name, bs, name, ls
    }'
}

run_pair reward 0
run_pair idle 1
run_pair playing 2
echo "goals: idle CPU <= 0.20, playing CPU <= 1.20, peak RSS <= 1.10, pacing as the bare loop"
