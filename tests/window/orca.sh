#!/usr/bin/env bash
# The real program beside the desktop's real screen reader, Debian's Orca, started by hand in a
# private desktop of the test's own (Xvfb, a session bus, at-spi2-core's launcher as the bus
# starts it, speech-dispatcher on a socket of its own whose voice writes what it is given to a
# file). Started with neither --speech nor --no-speech, the game is silent while no screen
# reader runs; `orca --replace` (which sets IsEnabled, not the switch) brings its words, then
# Orca finds the game on the accessibility bus, says the window's name and reads a move played
# from the keys, which the game's own line does not say too; once Orca has ended they stop again, and Escape ends the game with exit status 0. Skipped (77)
# where Orca or at-spi2-core is not installed, and while another Orca runs for this user: its
# --replace would end the user's own screen reader.
set -euo pipefail
game=$(realpath "$1")
if ! command -v orca >/dev/null || [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIP: Orca or at-spi2-core is not installed"
  exit 77
fi
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: another Orca runs for this user"
  exit 77
fi
work=$(mktemp -d)
cleanup() {
  kill "${launched_pid:-}" "${orca_pid:-}" "${speechd_pid:-}" 2>/dev/null || true
  [ -s "$work/bus.pid" ] && kill "$(cat "$work/bus.pid")" 2>/dev/null || true
  kill "${xvfb_pid:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/lib.sh"
start_xvfb 1024x768
xdotool mousemove 1000 760  # the pointer rests outside the window

fail() {
  echo "FAIL: $*"
  echo "-- spoken:"
  cat "$work/spoken.txt" 2>/dev/null || true
  echo "-- the game's standard error:"
  cat "$work/game.err" 2>/dev/null || true
  echo "-- Orca:"
  tail -n 20 "$work/orca.log" 2>/dev/null || true
  exit 1
}

# The session: its own home, runtime directory and settings, which the bus passes on to the
# accessibility launcher it starts.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config \
  XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# The speech server of both clients, with a voice that writes each message down.
mkdir -p "$work/speechd/modules"
cat >"$work/speechd/speechd.conf" <<CONF
AddModule "recorder" "sd_generic" "recorder.conf"
DefaultModule recorder
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
cat >"$work/speechd/modules/recorder.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' '\$DATA' >> $work/spoken.txt"
GenericDelimiters "~"
AddVoice "en" "MALE1" "recorder"
CONF
touch "$work/spoken.txt"
speech-dispatcher -s -t 0 -C "$work/speechd" -c unix_socket -S "$work/speechd.sock" \
  >"$work/speechd.log" 2>&1 &
speechd_pid=$!
for _ in $(seq 100); do [ -S "$work/speechd.sock" ] && break; sleep 0.1; done
[ -S "$work/speechd.sock" ] || fail "speech-dispatcher did not start"
export SPEECHD_ADDRESS=unix_socket:$work/speechd.sock SDL_AUDIODRIVER=dummy

# await_spoken <text> <seconds>: true once the voice has been given a line holding the text.
await_spoken() {
  local deadline=$((SECONDS + $2))
  until grep -qF -- "$1" "$work/spoken.txt"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

launch game "$game" "$work"
wid=$(window_of "$launched_pid")
[ -n "$wid" ] || fail "no window within 10 s"
await_pixel "$wid" 90 300 "$GOLD" 10 || fail "no menu: $seen at (90, 300)"
menu_words="brackwell, menu: Down to choose a colour"
! await_spoken "$menu_words" 2 || fail "the game spoke with no screen reader running"

setsid orca --replace >"$work/orca.log" 2>&1 </dev/null &
orca_pid=$!
await_spoken "$menu_words" 20 || fail "the game did not speak once Orca ran"
xdotool key --window "$wid" Down
await_spoken "play game as white" 5 || fail "a focused button was not said while Orca ran"
# The game is on the accessibility bus: Orca says the window's name and reads the game, and the
# game's own line is silent, so each of the words is heard once.
await_spoken "brackwell frame" 5 || fail "Orca did not say the window's name"
xdotool key --window "$wid" Return Up
await_spoken "e2, white pawn" 5 || fail "the cursor was not said"
xdotool key --window "$wid" space Up Up space
await_spoken "white pawn e2 to e4" 5 || fail "the move was not said"
sleep 1 # what else might have come has come by now
[ "$(grep -c "^white pawn e2 to e4" "$work/spoken.txt")" -eq 1 ] || fail "the move was said twice"

kill "$orca_pid"
await_exit "$orca_pid" 10 || fail "Orca did not end"
orca_pid=""
sleep 2  # the game has heard of it by now
lines=$(wc -l <"$work/spoken.txt")
xdotool key --window "$wid" Down
sleep 2
[ "$(wc -l <"$work/spoken.txt")" -eq "$lines" ] || fail "the game still spoke after Orca ended"

xdotool key --window "$wid" Escape
status=0
wait "$launched_pid" || status=$?
launched_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
