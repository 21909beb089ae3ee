#!/usr/bin/env bash
# Starts the game under Xvfb and plays it from the keyboard alone, as xdotool types: Down and
# Return start a game as White; Up shows the cursor on e2, Space picks the pawn up, Up Up Space
# puts it on e4; after the reply, Tab Space takes the move pair back, and Tab Return goes back
# to the menu. Screenshots show each step; Escape ends the program with exit status 0.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1024x768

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

keys() {  # typed into the window, a little apart, as a person would
  for k in "$@"; do
    xdotool key --window "$wid" "$k"
    sleep 0.15
  done
  sleep 0.3
}

pixel() {  # x y -> "r,g,b" of the window now
  import -window "$wid" "$work/shot.png"
  convert "$work/shot.png" -format "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]" \
    -crop "1x1+$1+$2" +repage info:
}

colours_in() {  # x y size of a square of the last screenshot -> number of distinct colours
  convert "$work/shot.png" -crop "$3x$3+$1+$2" +repage -unique-colors txt: | grep -c '^[0-9]'
}

xdotool mousemove 1000 760  # the pointer rests outside the window, never moved again

keys Down
[ "$(pixel 210 375)" = "255,255,255" ] || fail "Down does not light \"play game as white\""
keys Return
[ "$(pixel 90 300)" = "0,0,0" ] || fail "Return does not start the game"

keys Up space Up Up space
pixel 0 0 >/dev/null
[ "$(colours_in 300 400 50)" -eq 1 ] || fail "e2 is not empty after e2e4"
[ "$(colours_in 300 300 50)" -gt 2 ] || fail "no pawn on e4"

sleep 5.5  # the opponent answers within 300 frames
keys Tab space
pixel 0 0 >/dev/null
[ "$(colours_in 300 400 50)" -gt 2 ] || fail "the takeback did not bring the pawn back to e2"
grep -q "takeback clicked" "$work/out.log" || fail "no \"takeback clicked\""

keys Tab Return
[ "$(pixel 90 300)" = "218,177,99" ] || fail "Tab Return does not go back to the menu"

xdotool key --window "$wid" Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
