#!/usr/bin/env bash
# Starts the game under Xvfb, clicks "play game as white", e2 and e4, checks on a screenshot that
# the pawn stands on e4, then presses Escape and expects exit status 0.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# A display number of our own, so parallel runs don't meet.
display=":$((100 + $$ % 800))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
SDL_AUDIODRIVER=dummy "$game" >"$work/out.log" 2>&1 &
game_pid=$!

wid=$(xdotool search --sync --name '^brackwell$' | head -n 1)
sleep 1

click() {  # window-relative x y; press and release in separate frames, as a person does
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.4
}

pixel() {  # x y -> "r,g,b" of the screenshot
  convert "$work/shot.png" -format "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]" \
    -crop "1x1+$1+$2" +repage info:
}

colours_in_square() {  # x y of a square's top-left corner -> number of distinct colours in it
  convert "$work/shot.png" -crop "50x50+$1+$2" +repage -unique-colors txt: | grep -c '^[0-9]'
}

click 400 375   # "play game as white"
click 325 425   # e2
click 325 325   # e4
xdotool mousemove --window "$wid" 700 50   # off the board, so no hover light tints it
sleep 0.5
import -window "$wid" "$work/shot.png"
cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true

# The game screen is up: the board's black frame shows left of the board, where the menu is gold.
frame=$(pixel 90 300)
echo "board frame: $frame"
[ "$frame" = "0,0,0" ] || { echo "FAIL: the game screen is not shown"; exit 1; }

# e2 (top-left corner at 300, 400) is now a plain square; e4 (300, 300) holds the pawn.
e2=$(colours_in_square 300 400)
e4=$(colours_in_square 300 300)
echo "colours on e2: $e2, on e4: $e4"
[ "$e2" -eq 1 ] || { echo "FAIL: e2 should be empty now"; exit 1; }
[ "$e4" -gt 2 ] || { echo "FAIL: no piece drawn on e4"; exit 1; }

xdotool key --window "$wid" Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
echo "exit status: $status"
[ "$status" -eq 0 ] || { cat "$work/out.log"; exit 1; }
echo "PASS"
