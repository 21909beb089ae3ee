#!/usr/bin/env bash
# What the real game costs on a desktop without a GPU: starts it under Xvfb, measures the time
# from exec to the first shown menu, then stays idle on the menu and in a game (pointer still,
# nobody thinking) for the given number of seconds each, and prints the share of one core and
# the resident memory of each.
#
#   bench/desktop/idle-cost.sh <build dir> [seconds, default 10] [screen, default 1024x768] \
#     [game arguments, such as --speech]
#
# The screen decides the window's start size: 1600 x 1200 on a 3840x2160 screen. With
# --speech the game speaks to the speech server that SPEECHD_ADDRESS names, or starts the
# user's own.
set -euo pipefail
build=$(realpath "${1:?usage: idle-cost.sh <build dir> [seconds] [screen]}")
seconds=${2:-10}
screen=${3:-1024x768}
game="$build/brackwell"
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$screen"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status"; }
now_ms() { date +%s%3N; }

# Start-up: from exec until the first picture is shown on the window, as a small preloaded
# library sees it (the game itself reads no environment).
gcc -shared -fPIC -O2 -o "$work/first_present.so" "$(dirname "$0")/first_present.c" \
  $(pkg-config --cflags sdl2) -ldl
cd "$work"
start=$(now_ms)
LD_PRELOAD="$work/first_present.so" BRACKWELL_BENCH_FIRST_PRESENT="$work/first" \
  SDL_AUDIODRIVER=dummy "$game" "${@:4}" >"$work/out.log" 2>&1 &
game_pid=$!
until [ -s "$work/first" ]; do sleep 0.01; done
wid=$(xdotool search --sync --name '^brackwell$' | head -n 1)
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$(import -window "$wid" -crop 1x1+2+2 -depth 8 -format '%[hex:p{0,0}]' info:)" = "DAB163" ] ||
  { echo "the menu is not shown"; exit 1; }
echo "start-up: exec to the first menu shown: $(($(cat "$work/first") - start)) ms (window $geometry)"

# Idle for `seconds`: the share of one core and the resident memory at the end.
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" -v what="$1" -v rss="$(rss_mb)" \
    'BEGIN {printf "%s: %.1f %% of one core, %s MB resident\n", what, 100 * t / hz / s, rss}'
}

xdotool mousemove --window "$wid" 20 20
sleep 1
measure "idle on the menu"

# "play game as white": the middle of the button, scaled like the window.
read -r width height < <(echo "$geometry" | tr 'x' ' ')
xdotool mousemove --window "$wid" $((width / 2)) $((height * 375 / 600))
xdotool click 1
sleep 0.5
xdotool mousemove --window "$wid" $((width * 700 / 800)) $((height * 300 / 600))
sleep 1
measure "idle in a game"
xdotool key --window "$wid" Escape
wait "$game_pid" || true
game_pid=""
