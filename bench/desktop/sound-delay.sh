#!/usr/bin/env bash
# The delay from the player's move to its sound reaching the sound server: under Xvfb, against a
# private PulseAudio with a null sink, a game as White in which three moves (e2-e4, d2-d4,
# b1-c3) are each made `settle` seconds after the last sound. The sink's monitor is read in 5 ms
# blocks; a move's delay is from the click on its target square to the first block that is not
# silent, so both ends carry a few milliseconds of their own.
#
#   bench/desktop/sound-delay.sh <build dir> [settle, default 10]
set -euo pipefail
build=$(realpath "${1:?usage: sound-delay.sh <build dir> [settle]}")
settle=${2:-10}
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${listen_pid:-}" "${pulse_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
      wait 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/pulse.sh"
start_pulse || exit 1

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1024x768
mkdir "$work/cwd"
(cd "$work/cwd" && exec env SDL_AUDIODRIVER=pulseaudio "$build/brackwell" >"$work/out.log" 2>&1) &
game_pid=$!
wid=$(xdotool search --sync --name '^brackwell$' | head -n 1)
sleep 1
xdotool mousemove --window "$wid" 400 375 click 1 mousemove --window "$wid" 20 20

# Prints the time (s since the epoch) of every block that follows silence.
parec -d null.monitor --raw --format=s16le --channels=1 --rate=8000 --latency-msec=5 |
  python3 -u -c '
import sys, time
silent = True
while True:
    block = sys.stdin.buffer.read(80)
    if not block:
        break
    loud = any(block)
    if loud and silent:
        print("%.4f" % time.time())
    silent = not loud' >"$work/heard" &
listen_pid=$!

for move in "325 425 325 325" "275 425 275 325" "175 475 225 375"; do
  read -r fx fy tx ty <<<"$move"
  sleep "$settle"
  xdotool mousemove --window "$wid" "$fx" "$fy" click 1 mousemove --window "$wid" "$tx" "$ty"
  sleep 0.2
  : >"$work/heard.mark"
  before=$(wc -l <"$work/heard")
  clicked=$(date +%s.%N)
  xdotool click 1
  sleep 1
  first=$(tail -n +"$((before + 1))" "$work/heard" | head -n 1)
  xdotool mousemove --window "$wid" 20 20
  awk -v a="$clicked" -v b="$first" 'BEGIN {
    if (b == "") print "no sound heard"; else printf "move to sound: %.1f ms\n", (b - a) * 1000 }'
done
