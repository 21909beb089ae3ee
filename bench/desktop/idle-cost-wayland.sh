#!/usr/bin/env bash
# What the real game costs on a Wayland desktop without a GPU: as idle-cost.sh does under Xvfb,
# but on sway, headless, drawing in software (pixman), without X; the game draws through SDL's
# renderer there (OpenGL in software, Mesa's llvmpipe). Measures the time from exec to the first
# shown menu, then stays idle on the menu and in a game (started from the keys, nobody thinking)
# for the given number of seconds each, and prints the share of one core and the resident memory
# of each.
#
#   bench/desktop/idle-cost-wayland.sh <build dir> [seconds, default 10] [output, default 1024x768]
set -euo pipefail
build=$(realpath "${1:?usage: idle-cost-wayland.sh <build dir> [seconds] [output]}")
seconds=${2:-10}
output=${3:-1024x768}
game="$build/brackwell"
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${sway_pid:-}" 2>/dev/null || true; wait; rm -rf "$work"' EXIT

source "$(dirname "$0")/../../scripts/sway.sh"
sway_can_run || { echo "sway cannot run here (root without an unprivileged user)"; exit 1; }
start_sway "$output"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status"; }
now_ms() { date +%s%3N; }

gcc -shared -fPIC -O2 -o "$work/first_present.so" "$(dirname "$0")/first_present.c" \
  $(pkg-config --cflags sdl2) -ldl
mkdir "$work/cwd"
cd "$work/cwd"
start=$(now_ms)
LD_PRELOAD="$work/first_present.so" BRACKWELL_BENCH_FIRST_PRESENT="$work/first" \
  XDG_CACHE_HOME="$work/cache" SDL_AUDIODRIVER=dummy "$game" >"$work/out.log" 2>&1 &
game_pid=$!
until [ -s "$work/first" ]; do
  kill -0 "$game_pid" 2>/dev/null || { cat "$work/out.log"; exit 1; }
  sleep 0.01
done
window() {
  swaymsg -t get_tree | jq -r --argjson pid "$game_pid" \
    '[.. | objects | select(.pid? == $pid and .app_id? != null)][0] // empty |
     "\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"'
}
# The window mapped and the menu on the output (sway shows it a frame later).
for _ in $(seq 100); do
  geometry=$(window)
  shown=$([ -z "$geometry" ] || grim -t ppm -g "${geometry%% *} 1x1" - |
    convert ppm:- -depth 8 -format "%[hex:p{0,0}]" info:)
  [ "$shown" = "DAB163" ] && break
  sleep 0.05
done
[ "$shown" = "DAB163" ] || { echo "the menu is not shown: $shown at ${geometry%% *}"; exit 1; }
echo "start-up: exec to the first menu shown: $(($(cat "$work/first") - start)) ms (window ${geometry#* })"

measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" -v what="$1" -v rss="$(rss_mb)" \
    'BEGIN {printf "%s: %.1f %% of one core, %s MB resident\n", what, 100 * t / hz / s, rss}'
}

sleep 1
measure "idle on the menu"
wtype -s 600 -k Down -s 40 -k Return
sleep 1
measure "idle in a game"
wtype -s 600 -k Escape
wait "$game_pid" || true
game_pid=""
