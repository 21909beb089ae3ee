#!/usr/bin/env bash
# The real program with DBUS_SESSION_BUS_ADDRESS naming a bus that never answers: one that
# accepts and never speaks, one that answers authentication and then falls silent, one whose
# listen backlog is full. Each time the menu is on the screen soon after the start (the game
# waits a second for the bus, then goes on without it), standard error says the bus does not
# answer, and Escape ends the program with exit status 0.
set -euo pipefail
game=$(realpath "$1")
silent_bus=$(realpath "$2")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${bus_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$0")/lib.sh"
start_xvfb 1024x768
xdotool mousemove 1000 760  # the pointer rests outside the window

# Far above the second the game waits for the bus and its usual start; far below the never (or
# the 25 s of libdbus's own time limit) of a start that waits on the bus.
LIMIT_MS=20000

fail() {
  echo "FAIL: $*"
  cat "$work/game.err" "$work/game.out" 2>/dev/null || true
  exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

for kind in mute auth full; do
  "$silent_bus" "$work/$kind" "$kind" &
  bus_pid=$!
  for _ in $(seq 100); do [ -S "$work/$kind" ] && break; sleep 0.05; done
  [ -S "$work/$kind" ] || fail "$kind: the silent bus did not start"
  sleep 0.2  # the full backlog is filled once the socket is there

  start=$(now_ms)
  launch game "$game" "$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/$kind"
  game_pid=$launched_pid
  wid=""
  until [ -n "$wid" ]; do
    wid=$(timeout 5 xdotool search --onlyvisible --pid "$game_pid" --name '^brackwell$' 2>/dev/null |
      head -n 1 || true)
    [ $(($(now_ms) - start)) -lt "$LIMIT_MS" ] || fail "$kind: no window within $LIMIT_MS ms"
    kill -0 "$game_pid" 2>/dev/null || fail "$kind: the game ended"
    [ -n "$wid" ] || sleep 0.05
  done
  until timeout 5 import -window "$wid" "$work/shot.png" && [ "$(pixel 90 300)" = "$GOLD" ]; do
    [ $(($(now_ms) - start)) -lt "$LIMIT_MS" ] || fail "$kind: no menu within $LIMIT_MS ms"
    sleep 0.05
  done
  echo "$kind: first picture after $(($(now_ms) - start)) ms"

  xdotool key --window "$wid" Escape
  await_exit "$game_pid" 10 || fail "$kind: still running 10 s after Escape"
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "$kind: exit status $status"
  grep -q "^brackwell: the session bus does not answer" "$work/game.err" ||
    fail "$kind: standard error does not say that the bus does not answer"
  kill "$bus_pid"
  wait "$bus_pid" 2>/dev/null || true
  bus_pid=""
done
echo "PASS"
