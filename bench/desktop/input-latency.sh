#!/usr/bin/env bash
# Input to the screen, measured from outside under Xvfb for the game and for a bare SDL program
# (bare.c) in the same run, with input_to_pixel.c (XTest presses and keys, XDamage and XGetImage
# for the first changed pixel):
#   - the time from a press or a key to the first changed pixel: the bare program's square on a
#     click and on a key; the game's selection of e2 and its clearing (a click on a piece and on
#     an empty square, the pointer already there), the keys' cursor (an arrow), and "back to
#     menu" and "play game as white" (a button each way);
#   - the CPU time (the program and the X server) per present while the pointer crosses from
#     square to square in a window of 3840 x 2160, against the bare program sending its 300 x 300
#     square at the same size.
# Nothing here waits on the other programs' load: run it on a quiet machine.
#
#   bench/desktop/input-latency.sh <build dir> [trials, default 30] [moves, default 200]
set -euo pipefail
build=$(realpath "${1:?usage: input-latency.sh <build dir> [trials] [moves]}")
trials=${2:-30}
moves=${3:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
pid=""

gcc -O2 -o "$work/input_to_pixel" "$here/input_to_pixel.c" -lX11 -lXtst -lXdamage
gcc -O2 -o "$work/bare" "$here/bare.c" $(pkg-config --cflags --libs sdl2)
mkdir "$work/cwd"
source "$here/../../scripts/xvfb.sh"

# start <name> <program> [arguments]: starts it without sound; sets pid and window.
start() {
  local name=$1
  shift
  (cd "$work/cwd" && SDL_AUDIODRIVER=dummy exec "$@" >"$work/out.log" 2>&1) &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" --name "^$name\$" | head -n 1)
  sleep 0.5
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
measure() { "$work/input_to_pixel" "$@"; }

start_xvfb 1024x768
echo "input to the first changed pixel ($trials samples each), window 800 x 600:"
start bare "$work/bare"
echo "  bare, a click:              $(measure latency "$window" "$trials" click:150,150)"
echo "  bare, a key:                $(measure latency "$window" "$trials" key:space)"
stop
start brackwell "$build/brackwell" --no-speech
xdotool mousemove --window "$window" 400 375 click 1 # play game as white
sleep 0.5
# The board at (100, 100), 50 pixels a square, White at the bottom: e2 (325, 425), a3 (125, 375).
echo "  game, a click on a square:  $(measure latency "$window" "$trials" click:325,425 click:125,375)"
echo "  game, an arrow key:         $(measure latency "$window" "$trials" key:Right key:Left)"
echo "  game, a button:             $(measure latency "$window" "$trials" click:650,575 click:400,375)"
stop
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true

start_xvfb 3840x2160
echo "CPU per present (the program and Xvfb), window 3840 x 2160, $moves moves:"
start bare "$work/bare" 3840 2160
echo "  bare, its 300 x 300 square: $(measure cpu "$window" "$moves" "$pid,$xvfb_pid" 100,100 200,200)"
stop
start brackwell "$build/brackwell" --no-speech
xdotool windowsize "$window" 3840 2160
sleep 0.5
# The picture at (720, 180), scaled 3 times: the white button, then e2 and e3.
xdotool mousemove --window "$window" 1921 1306 click 1
sleep 0.5
echo "  game, a square to the next: $(measure cpu "$window" "$moves" "$pid,$xvfb_pid" 1696,1456 1696,1306)"
stop
