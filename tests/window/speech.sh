#!/usr/bin/env bash
# The real program with --speech where speech cannot be had: without a speech server (the
# address names a socket that is not there), and without one to start (nothing at the default
# address, and speech-dispatcher not on PATH). Each time the window comes,
# one line "brackwell: no speech: <reason>" is on standard error, e2e4 plays from the keys, and
# Escape ends the program with exit status 0. The last of --speech and --no-speech counts: off,
# nothing is tried and nothing written.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/lib.sh"
start_xvfb 1024x768
xdotool mousemove 1000 760  # the pointer rests outside the window

fail() {
  echo "FAIL: $*"
  cat "$work/err" "$work/out"
  exit 1
}

# plays <case> <lines> <command...>: the game started by the command, e2e4 from the keys,
# Escape; standard error has <lines> lines "brackwell: no speech: ...".
plays() {
  local name=$1 lines=$2
  shift 2
  (cd "$work" && exec "$@" >"$work/out" 2>"$work/err") &
  game_pid=$!
  local wid deadline
  wid=$(window_of "$game_pid")
  [ -n "$wid" ] || fail "$name: no window mapped within $WINDOW_WAIT s"
  await_pixel "$wid" 90 300 "$GOLD" || fail "$name: no menu: $seen at (90, 300)"
  xdotool key --window "$wid" Down Return
  await_pixel "$wid" 90 300 "$BLACK" || fail "$name: no game screen: $seen at (90, 300)"
  for k in Up space Up Up space; do
    xdotool key --window "$wid" "$k"
    sleep 0.15
  done
  deadline=$((SECONDS + PICTURE_WAIT))
  until shoot "$wid" && [ "$(colours_in 300 300 50)" -gt 2 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$name: no pawn on e4"
    sleep 0.1
  done
  xdotool key --window "$wid" Escape
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
  [ "$(wc -l <"$work/err")" -eq "$lines" ] &&
    [ "$(grep -c "^brackwell: no speech: " "$work/err")" -eq "$lines" ] ||
    fail "$name: standard error is not $lines line(s) \"brackwell: no speech: ...\""
  echo "$name: $(cat "$work/err")"
}

SPEECHD_ADDRESS=unix_socket:$work/none
export SPEECHD_ADDRESS SDL_AUDIODRIVER=dummy
plays "no server" 1 "$game" --speech
plays "speech turned off again" 0 "$game" --speech --no-speech

mkdir "$work/run"
plays "no server to start" 1 env -u SPEECHD_ADDRESS XDG_RUNTIME_DIR="$work/run" PATH=/nonexistent \
  "$game" --speech
grep -q "cannot start speech-dispatcher" "$work/err" || fail "no server to start: $(cat "$work/err")"
echo "PASS"
