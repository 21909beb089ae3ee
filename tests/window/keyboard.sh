#!/usr/bin/env bash
# Starts the game under Xvfb and plays it from the keyboard alone, as xdotool types: Down and
# Return start a game as White; Up shows the cursor on e2, Space picks the pawn up, Up Up Space
# puts it on e4; after the reply, Tab Space takes the move pair back, and Tab Return goes back
# to the menu. Screenshots show each step; Escape ends the program with exit status 0.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/lib.sh"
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

xdotool mousemove 1000 760  # the pointer rests outside the window, never moved again

keys Down
shoot "$wid"
[ "$(pixel 210 375)" = "255,255,255" ] || fail "Down does not light \"play game as white\""
keys Return
shoot "$wid"
[ "$(pixel 90 300)" = "$BLACK" ] || fail "Return does not start the game"

keys Up space Up Up space
shoot "$wid"
[ "$(colours_in 300 400 50)" -eq 1 ] || fail "e2 is not empty after e2e4"
[ "$(colours_in 300 300 50)" -gt 2 ] || fail "no pawn on e4"

sleep 5.5  # the opponent answers within 300 frames
keys Tab space
shoot "$wid"
[ "$(colours_in 300 400 50)" -gt 2 ] || fail "the takeback did not bring the pawn back to e2"
grep -q "takeback clicked" "$work/out.log" || fail "no \"takeback clicked\""

keys Tab Return
shoot "$wid"
[ "$(pixel 90 300)" = "$GOLD" ] || fail "Tab Return does not go back to the menu"

xdotool key --window "$wid" Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
