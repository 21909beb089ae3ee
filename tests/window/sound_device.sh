#!/usr/bin/env bash
# The game against a real sound server, as a desktop has one: a private PulseAudio with a null
# sink that suspends after 1 s without a running stream. The idle game lets the sink go (no
# stream of its own is left), and a move made after that long silence still plays its sound:
# the sink's monitor hears it. Skipped (77) only where PulseAudio cannot start at all.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${parec_pid:-}" "${pulse_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
      wait 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$0")/lib.sh"

fail() {
  echo "FAIL: $*"
  cat "$work/game.out" "$work/game.err" 2>/dev/null || true
  exit 1
}

source "$(dirname "$0")/../../scripts/pulse.sh"
if ! start_pulse; then
  echo "SKIP: pulseaudio cannot start here"
  exit 77
fi
# await_sink <state> <seconds>: true once the sink is in that state.
await_sink() {
  local deadline=$((SECONDS + $2))
  until [ "$(sink_state)" = "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

start_xvfb 1024x768
mkdir "$work/cwd"
(cd "$work/cwd" && exec env --default-signal=INT SDL_AUDIODRIVER=pulseaudio "$game" \
  >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
wid=$(window_of "$game_pid")
[ -n "$wid" ] || fail "no window mapped within $WINDOW_WAIT s"
await_pixel "$wid" 90 300 "$GOLD" || fail "no menu on the screen: $seen at (90, 300)"
tap "$wid" 400 375 # "play game as white"
await_pixel "$wid" 90 300 "$BLACK" || fail "the game screen is not shown: $seen at (90, 300)"

# Idle: the game's stream goes a few seconds after its last sound, and the sink suspends.
await_sink SUSPENDED 15 || fail "the sink is still $(sink_state) 15 s into an idle game"
[ -z "$(pactl list sink-inputs short)" ] || fail "a stream is still open: $(pactl list sink-inputs short)"

# A move after the silence: its sound reaches the sink.
parec -d null.monitor --raw --format=s16le --channels=1 --rate=8000 >"$work/heard.raw" &
parec_pid=$!
recording() { [ -n "$(pactl list source-outputs short)" ]; }
until_true "$PICTURE_WAIT" recording || fail "parec did not start recording the sink"
tap "$wid" 325 425 # e2
tap "$wid" 325 325 # e4
heard() { [ "$(tr -d '\000' <"$work/heard.raw" | head -c 1 | wc -c)" -eq 1 ]; }
until_true "$PICTURE_WAIT" heard ||
  fail "the move's sound was not heard within $PICTURE_WAIT s ($(wc -c <"$work/heard.raw") bytes of silence)"
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=""

xdotool key --window "$wid" Escape
await_exit "$game_pid" || fail "still running $EXIT_WAIT s after Escape"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/game.err" ] || fail "standard error: $(cat "$work/game.err")"
echo "PASS"
