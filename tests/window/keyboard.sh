#!/usr/bin/env bash
# The keys of a real X server reach the game, as xdotool types them into its window under Xvfb:
# Down lights "play game as white" and Return starts the game; Up shows the cursor on e2, Space
# picks the pawn up, Up Up Space puts it on e4. M opens the move line, "Bb5" typed as text and
# Return play the bishop's move; Escape closes the line, and the next one ends the program with
# exit status 0.
# The whole game by the keys (a takeback, "back to menu", as Black) is tested without a window
# in tests/e2e/keyboard_game_test.cpp.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/lib.sh"
start_xvfb 1024x768

fail() {
  echo "FAIL: $*"
  cat "$work/game.out" "$work/game.err"
  exit 1
}

keys() { # typed into the window, a little apart, as a person would
  for k in "$@"; do
    xdotool key --window "$wid" "$k"
    sleep 0.15
  done
}

mkdir "$work/cwd"
launch game "$game" "$work/cwd"
game_pid=$launched_pid
wid=$(window_of "$game_pid")
[ -n "$wid" ] || fail "no window mapped within $WINDOW_WAIT s"
await_pixel "$wid" 90 300 "$GOLD" || fail "no menu on the screen: $seen at (90, 300)"
xdotool mousemove 1000 760 # the pointer rests outside the window, never moved again

keys Down
await_pixel "$wid" 210 375 "255,255,255" || fail "Down does not light \"play game as white\": $seen"
keys Return
await_pixel "$wid" 90 300 "$BLACK" || fail "Return does not start the game: $seen at (90, 300)"

keys Up space Up Up space
# e2 (top-left corner at 300, 400) becomes a plain square; e4 (300, 300) holds the pawn.
deadline=$((SECONDS + PICTURE_WAIT))
until shoot "$wid" && [ "$(colours_in 300 400 50)" -eq 1 ] && [ "$(colours_in 300 300 50)" -gt 2 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "no pawn moved from e2 to e4"
  sleep 0.1
done

# The move line: M opens it (text input comes on), the move is typed as text, with the letter B
# in it, and Enter plays it. The opponent's reply comes within 5 s of e4; White then moves.
sleep 5.5
keys m
xdotool type --window "$wid" --delay 150 "Bb5"
keys Return
# f1 (top-left corner at 350, 450) becomes a plain square; b5 (150, 250) holds the bishop.
deadline=$((SECONDS + 3))
until shoot "$wid" && [ "$(colours_in 350 450 50)" -eq 1 ] && [ "$(colours_in 150 250 50)" -gt 2 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the typed Bb5 was not played"
  sleep 0.1
done
keys m Escape # Escape closes the line and the game goes on
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "Escape in the move line ended the game"

xdotool key --window "$wid" Escape
await_exit "$game_pid" || fail "still running $EXIT_WAIT s after Escape"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
