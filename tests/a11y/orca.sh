#!/usr/bin/env bash
# The real screen reader reads the presence: Orca 43 in a private session (Xvfb, a dbus-daemon
# session bus, at-spi2-core's launcher and registry, speech-dispatcher on a socket of its own
# whose only voice writes what it is given to a file). When the window gains the focus Orca
# says the frame's name and the focused button; news is said as it comes; a button renamed is
# said. Skipped (77) where Orca or the session's parts are not installed, and while another Orca
# runs for this user: Orca runs once per user, not per session, and its --replace would end
# the other one, which is not this test's to end.
set -euo pipefail
stand=$(realpath "$1")
for program in orca Xvfb speech-dispatcher dbus-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: another Orca runs for this user"
  exit 77
fi
work=$(mktemp -d)
trap 'exec 3>&- || true; kill "${stand_pid:-}" "${orca_pid:-}" "${sd_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true;
      [ -n "${launcher_pid:-}" ] && kill -- -"$launcher_pid" 2>/dev/null || true;
      [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  echo "--- spoken:"
  cat "$work/spoken.txt" 2>/dev/null || true
  cat "$work/stand.out" "$work/orca.out" 2>/dev/null | tail -20 || true
  exit 1
}

source "$(dirname "$0")/../window/lib.sh"
start_xvfb 1024x768

printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
  "<busconfig><type>session</type><listen>unix:path=$work/bus</listen>" \
  '<policy context="default"><allow send_destination="*" eavesdrop="true"/>' \
  '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>' >"$work/bus.conf"
dbus-daemon --fork --print-pid --config-file="$work/bus.conf" >"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" XDG_RUNTIME_DIR="$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -p -m 700 "$work/run" "$work/home" "$work/sd/modules"
setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.out" 2>&1 &
launcher_pid=$!

cat >"$work/sd/speechd.conf" <<CONF
AddModule "recorder" "sd_generic" "recorder.conf"
DefaultModule recorder
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
# Single quotes: the shell must not expand the text.
cat >"$work/sd/modules/recorder.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' '\$DATA' >> $work/spoken.txt"
GenericDelimiters "~"
AddVoice "en" "MALE1" "recorder"
CONF
HOME="$work/sd" XDG_CONFIG_HOME="$work/sd" XDG_RUNTIME_DIR="$work/sd" \
  speech-dispatcher -s -t 0 -C "$work/sd" -c unix_socket -S "$work/sd.sock" >/dev/null 2>&1 &
sd_pid=$!
for _ in $(seq 200); do [ -S "$work/sd.sock" ] && break; sleep 0.05; done
[ -S "$work/sd.sock" ] || fail "speech-dispatcher did not start"
export SPEECHD_ADDRESS="unix_socket:$work/sd.sock"

# Waits up to 15 s for the voice to have said a line that is exactly $1.
heard() {
  for _ in $(seq 300); do
    grep -qxF "$1" "$work/spoken.txt" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

orca >"$work/orca.out" 2>&1 &
orca_pid=$!
if ! heard "Screen reader on."; then
  if grep -q "already running" "$work/orca.out"; then
    echo "SKIP: another Orca started for this user meanwhile"
    exit 77
  fi
  fail "Orca did not start"
fi

mkfifo "$work/in"
"$stand" <"$work/in" >"$work/stand.out" 2>&1 &
stand_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do grep -q "^present" "$work/stand.out" && break; sleep 0.05; done
grep -q "^present" "$work/stand.out" || fail "the presence did not register"

echo "focus button New game" >&3
echo "window 1" >&3
heard "brackwell frame." || fail "Orca did not say the window's name"
heard "New game push button." || fail "Orca did not say the focused button"
echo "announce black pawn e7 to e5" >&3
heard "black pawn e7 to e5" || fail "Orca did not say the news"
echo "rename Resume game" >&3
heard "Resume game" || fail "Orca did not say the new name"
kill -0 "$orca_pid" || fail "Orca ended"
echo "ok"
