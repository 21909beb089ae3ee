#!/usr/bin/env bash
# The presence as the desktop's own client library (libatspi, through pyatspi, as Orca uses it)
# sees it, in a private session: a dbus-daemon session bus, at-spi2-core's launcher and the
# registry it starts. The tree lists the application, its frame and the focused object with
# the names given; the events come in order, with the names and texts given.
set -euo pipefail
[ -x /usr/libexec/at-spi-bus-launcher ] && /usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
  { echo "SKIP: at-spi2-core or python3-pyatspi is not installed"; exit 77; }
stand=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'exec 3>&- || true; kill "${stand_pid:-}" "${listener_pid:-}" 2>/dev/null || true;
      [ -n "${launcher_pid:-}" ] && kill -- -"$launcher_pid" 2>/dev/null || true;
      [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  cat "$work"/*.out 2>/dev/null || true
  exit 1
}

printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
  "<busconfig><type>session</type><listen>unix:path=$work/bus</listen>" \
  '<policy context="default"><allow send_destination="*" eavesdrop="true"/>' \
  '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>' >"$work/bus.conf"
dbus-daemon --fork --print-pid --config-file="$work/bus.conf" >"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" XDG_RUNTIME_DIR="$work/run"
unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS
mkdir -m 700 "$work/run"
setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.out" 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do
  timeout 2 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.05
done

mkfifo "$work/in"
"$stand" <"$work/in" >"$work/stand.out" 2>&1 &
stand_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do grep -q "^present" "$work/stand.out" && break; sleep 0.05; done
grep -q "^present" "$work/stand.out" || fail "the presence did not register"

say() { echo "$*" >&3; }
say "focus button New game"
say "window 1"
sleep 0.3
/usr/bin/python3 "$here/atspi_client.py" tree >"$work/tree.out" 2>"$work/client.out" ||
  fail "no tree"
expected="application|brackwell|
  frame|brackwell|active,enabled,resizable,sensitive,showing,visible
    push button|New game|enabled,focusable,focused,sensitive,showing,visible"
[ "$(cat "$work/tree.out")" = "$expected" ] || fail "the tree is not as expected"

/usr/bin/python3 "$here/atspi_client.py" events 8 >"$work/events.out" 2>>"$work/client.out" &
listener_pid=$!
for _ in $(seq 100); do grep -q "^listening" "$work/events.out" && break; sleep 0.05; done
sleep 0.3  # the listener's rules reach the bus
# One change at a time, each heard before the next, as a player makes them.
heard=1
step() {
  say "$1"
  heard=$((heard + $2))
  for _ in $(seq 100); do [ "$(wc -l <"$work/events.out")" -ge "$heard" ] && return; sleep 0.05; done
  fail "no event for: $1"
}
step "rename Resume game" 1
step "announce black pawn e7 to e5" 1
step "focus cell e2, white pawn" 2
step "window 0" 2
step "window 1" 2
wait "$listener_pid" || fail "the listener did not end"
listener_pid=""
expected="listening
object:property-change:accessible-name|push button|Resume game|0|Resume game
object:property-change:accessible-description|push button|Resume game|0|black pawn e7 to e5
object:state-changed:focused|push button|Resume game|0|0
object:state-changed:focused|table cell|e2, white pawn|1|0
object:state-changed:focused|table cell|e2, white pawn|0|0
window:deactivate|frame|brackwell|0|brackwell
window:activate|frame|brackwell|0|brackwell
object:state-changed:focused|table cell|e2, white pawn|1|0"
[ "$(cat "$work/events.out")" = "$expected" ] || fail "the events are not as expected"
# The library complains of nothing it asked.
[ ! -s "$work/client.out" ] || fail "the client library complains"
echo "ok"
