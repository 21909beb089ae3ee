#!/usr/bin/env bash
# How often the real game wakes while nobody touches it: the wakeups a second of each of its
# threads and of all together (context switches, /proc/<pid>/task/*/status), the share of one
# core and the resident memory, in three states:
# - the idle menu, measured once the game has been still for `settle` seconds;
# - the opponent's pause: the first second after "play game as black";
# - a game waiting for the player, `settle` seconds after the opponent's reply and its sound.
#
#   bench/desktop/wakeups.sh <build dir> <x11|wayland> <dummy|pulse> [seconds, default 10]
#     [settle, default 12] [game arguments, such as --speech]
#
# x11 runs under Xvfb, wayland under headless sway. pulse starts a private PulseAudio with a
# null sink (suspended after 1 s idle) and prints the sink's state beside each figure; dummy is
# SDL's dummy sound driver.
set -euo pipefail
usage="usage: wakeups.sh <build dir> <x11|wayland> <dummy|pulse> [seconds] [settle] [args]"
build=$(realpath "${1:?$usage}")
display=${2:?$usage}
sound=${3:?$usage}
seconds=${4:-10}
settle=${5:-12}
game="$build/brackwell"
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${pulse_pid:-}" "${xvfb_pid:-}" "${sway_pid:-}" 2>/dev/null || true
      wait 2>/dev/null; rm -rf "$work"' EXIT

sound_env=(SDL_AUDIODRIVER=dummy)
pulse_sink_state() { echo ""; }
if [ "$sound" = pulse ]; then
  source "$(dirname "$0")/../../scripts/pulse.sh"
  start_pulse || exit 1
  sound_env=(SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=$PULSE_SERVER")
  pulse_sink_state() { echo ", sink $(sink_state)"; }
fi

mkdir "$work/cwd"
if [ "$display" = wayland ]; then
  source "$(dirname "$0")/../../scripts/sway.sh"
  sway_can_run || { echo "sway cannot run here (root without an unprivileged user)"; exit 1; }
  start_sway 1024x768
else
  source "$(dirname "$0")/../../scripts/xvfb.sh"
  start_xvfb 1024x768
fi
(cd "$work/cwd" && exec env "${sound_env[@]}" XDG_CACHE_HOME="$work/cache" "$game" "${@:6}" \
  >"$work/out.log" 2>&1) &
game_pid=$!

# Sums the context switches of each thread: "<tid> <name> <switches>" lines.
switches() {
  local t
  for t in /proc/"$game_pid"/task/*; do
    [ -r "$t/status" ] || continue
    awk -v tid="${t##*/}" -v name="$(tr ' ' '_' <"$t/comm")" \
      '/ctxt_switches/ {n += $2} END {print tid, name, n}' "$t/status" 2>/dev/null || true
  done
}
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status"; }

# measure <what> <seconds>: the wakeups a second by thread and in total over that time.
measure() {
  local before after cpu0 cpu1
  before=$(switches)
  cpu0=$(cpu_ticks)
  sleep "$2"
  cpu1=$(cpu_ticks)
  after=$(switches)
  echo "$1 ($2 s$(pulse_sink_state)):"
  awk -v s="$2" -v cpu=$((cpu1 - cpu0)) -v hz="$ticks" -v rss="$(rss_mb)" '
    NR == FNR {before[$1] = $3; next}
    {d = $3 - before[$1]; total += d; printf "  %-16s %7.1f /s\n", $2, d / s}
    END {printf "  %-16s %7.1f /s; %.1f %% of one core, %s MB resident\n", "all threads",
         total / s, 100 * cpu / hz / s, rss}' <(echo "$before") <(echo "$after")
}

# The window mapped and shown; then the keys or the pointer start a game as Black.
if [ "$display" = wayland ]; then
  for _ in $(seq 200); do
    swaymsg -t get_tree | jq -e --argjson pid "$game_pid" \
      '[.. | objects | select(.pid? == $pid and .app_id? != null)] | length > 0' >/dev/null &&
      break
    sleep 0.05
  done
  # wtype's virtual keyboard must reach the game before its keys do: SDL 2.26 looks a virtual
  # keyboard's keys up in its keymap, and a key that comes first can crash it.
  play_as_black() { wtype -s 600 -k Down -s 40 -k Down -s 40 -k Return; }
else
  wid=$(xdotool search --sync --name '^brackwell$' | head -n 1)
  xdotool mousemove --window "$wid" 20 20
  # The middle of "play game as black", the window being the picture's own size here.
  play_as_black() { xdotool mousemove --window "$wid" 400 475 click 1 mousemove --window "$wid" 20 20; }
fi

sleep "$settle"
measure "idle on the menu" "$seconds"
play_as_black
measure "the opponent's pause" 1
sleep "$settle"
measure "a game waiting for the player" "$seconds"
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=""
grep -v '^$' "$work/out.log" || true
