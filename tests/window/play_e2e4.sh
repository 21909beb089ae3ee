#!/usr/bin/env bash
# Starts the game under Xvfb and plays it as a person would, with plain clicks (a press and its
# release back to back, as touchpads and xdotool send them): "play game as white", e2, e4. The
# screenshot must show the pawn on e4. Then the window is resized to 1600 x 1200, as a window
# manager would: the screenshot must show the whole picture doubled, and clicks on the doubled
# squares d2 and d4 must play. A 1000 x 600 window shows the picture between two margins.
# Escape ends the program with exit status 0.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# A screen large enough for a 1600 x 1200 window.
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 2048x1536

cd "$work"
SDL_AUDIODRIVER=dummy "$game" >"$work/out.log" 2>&1 &
game_pid=$!

wid=$(xdotool search --sync --name '^brackwell$' | head -n 1)
sleep 1

fail() {
  echo "FAIL: $*"
  cat "$work/out.log"
  exit 1
}

click() {  # window-relative x y
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.3
}

shoot() {  # the window as it is shown now, with the pointer off the board
  xdotool mousemove --window "$wid" 5 5
  sleep 0.4
  import -window "$wid" "$work/shot.png"
}

pixel() {  # x y -> "r,g,b" of the screenshot
  convert "$work/shot.png" -format "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]" \
    -crop "1x1+$1+$2" +repage info:
}

colours_in() {  # x y size of a square -> number of distinct colours in it
  convert "$work/shot.png" -crop "$3x$3+$1+$2" +repage -unique-colors txt: | grep -c '^[0-9]'
}

window_size() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}'; }

[ "$(window_size)" = "800x600" ] || fail "the window opened at $(window_size), not 800x600"

click 400 375   # "play game as white"
click 325 425   # e2
click 325 325   # e4
shoot
cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true

# The game screen is up: the board's black frame shows left of the board, where the menu is gold.
frame=$(pixel 90 300)
echo "board frame: $frame"
[ "$frame" = "0,0,0" ] || fail "the game screen is not shown"

# e2 (top-left corner at 300, 400) is now a plain square; e4 (300, 300) holds the pawn.
e2=$(colours_in 300 400 50)
e4=$(colours_in 300 300 50)
echo "colours on e2: $e2, on e4: $e4"
[ "$e2" -eq 1 ] || fail "e2 should be empty now"
[ "$e4" -gt 2 ] || fail "no piece drawn on e4"

# The opponent answers within 300 frames (5 s); then the window is doubled.
sleep 5.5
xdotool windowmove "$wid" 0 0   # all of it on the screen, for the screenshot
xdotool windowsize "$wid" 1600 1200
sleep 0.5
[ "$(window_size)" = "1600x1200" ] || fail "the window was not resized: $(window_size)"
shoot
frame=$(pixel 180 600)
corner=$(pixel 1599 1199)
echo "doubled: board frame $frame, bottom-right corner $corner"
[ "$frame" = "0,0,0" ] || fail "the doubled picture does not show the board's frame"
[ "$corner" = "218,177,99" ] || fail "the doubled picture does not reach the window's corner"
[ "$(colours_in 600 600 100)" -gt 2 ] || fail "no pawn on the doubled e4"

click 550 850   # d2, doubled
click 550 650   # d4, doubled
shoot
cp "$work/shot.png" "${SCREENSHOT_OUT_SCALED:-/dev/null}" 2>/dev/null || true
d2=$(colours_in 500 800 100)
d4=$(colours_in 500 600 100)
echo "doubled: colours on d2: $d2, on d4: $d4"
[ "$d2" -eq 1 ] || fail "d2 should be empty after the doubled clicks"
[ "$d4" -gt 2 ] || fail "no pawn on d4 after the doubled clicks"

# A window wider than the picture: gold margins left and right of the picture.
xdotool windowsize "$wid" 1000 600
sleep 0.5
shoot
margin=$(pixel 50 300)
frame=$(pixel 190 300)
echo "1000 x 600: left margin $margin, board frame $frame"
[ "$margin" = "218,177,99" ] || fail "no margin left of the picture"
[ "$frame" = "0,0,0" ] || fail "the picture is not centred"

xdotool key --window "$wid" Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
echo "exit status: $status"
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
