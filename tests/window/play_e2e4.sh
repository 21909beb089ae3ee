#!/usr/bin/env bash
# Starts the game under Xvfb and plays it as a person would, with plain clicks (a press and its
# release back to back, as touchpads and xdotool send them): "play game as white", e2, e4. The
# window opens at 800 x 600, and the screenshot must show the pawn on e4. Escape ends the
# program with exit status 0. Windows of other sizes, doubled and wide, are tested without a
# window system in tests/main/view_test.cpp.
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

mkdir "$work/cwd"
launch game "$game" "$work/cwd"
game_pid=$launched_pid
wid=$(window_of "$game_pid")
[ -n "$wid" ] || fail "no window mapped within $WINDOW_WAIT s"
size=$(geometry "$wid" | cut -d' ' -f2)
[ "$size" = "800x600" ] || fail "the window opened at $size, not 800x600"
await_pixel "$wid" 90 300 "$GOLD" || fail "no menu on the screen: $seen at (90, 300)"

tap "$wid" 400 375 # "play game as white"
# The game screen is up: the board's black frame shows left of the board, where the menu is gold.
await_pixel "$wid" 90 300 "$BLACK" || fail "the game screen is not shown: $seen at (90, 300)"
tap "$wid" 325 425 # e2
tap "$wid" 325 325 # e4
xdotool mousemove --window "$wid" 5 5 # off the board, so no square is lit
# e2 (top-left corner at 300, 400) becomes a plain square; e4 (300, 300) holds the pawn.
deadline=$((SECONDS + PICTURE_WAIT))
until shoot "$wid" && [ "$(colours_in 300 400 50)" -eq 1 ] && [ "$(colours_in 300 300 50)" -gt 2 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "no pawn moved from e2 to e4"
  sleep 0.1
done
cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true

xdotool key --window "$wid" Escape
await_exit "$game_pid" || fail "still running $EXIT_WAIT s after Escape"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
