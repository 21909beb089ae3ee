#!/usr/bin/env bash
# The game's start-up against its floor, side by side in one run on one Xvfb: from exec to the
# first picture shown on the window, for floor.c (a bare SDL program that starts the same
# libraries and shows one picture) and for the game, one after the other, many times; prints
# each program's median and quartiles, and the ratio of the medians.
#
#   bench/desktop/startup-floor.sh <build dir> [runs, default 30]
set -euo pipefail
build=$(realpath "${1:?usage: startup-floor.sh <build dir> [runs]}")
runs=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "${pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/../../scripts/xvfb.sh"
start_xvfb 1024x768

gcc -shared -fPIC -O2 -o "$work/first_present.so" "$here/first_present.c" \
  $(pkg-config --cflags sdl2) -ldl
gcc -O2 -o "$work/floor" "$here/floor.c" \
  $(pkg-config --cflags --libs sdl2 SDL2_image SDL2_mixer SDL2_ttf)
mkdir "$work/cwd"

# once <program>: the milliseconds from its exec to its first picture shown.
once() {
  rm -f "$work/first"
  local start
  start=$(date +%s%N)
  (cd "$work/cwd" && LD_PRELOAD="$work/first_present.so" BRACKWELL_BENCH_FIRST_PRESENT="$work/first" \
    SDL_AUDIODRIVER=dummy exec "$1" >"$work/out.log" 2>&1) &
  pid=$!
  for _ in $(seq 1000); do [ -s "$work/first" ] && break; sleep 0.005; done
  [ -s "$work/first" ] || { echo "no picture from $1" >&2; cat "$work/out.log" >&2; exit 1; }
  echo $(($(cat "$work/first") - start / 1000000))
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

# stats <file>: "median (quartiles q1-q3)" of the numbers in the file.
stats() {
  sort -n "$1" | awk '{v[NR] = $1} END {
    printf "%d ms (quartiles %d-%d)", v[int((NR + 1) / 2)], v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'
}

once "$work/floor" >/dev/null # the page cache warm for both
once "$build/brackwell" >/dev/null
for _ in $(seq "$runs"); do
  once "$work/floor" >>"$work/floor.ms"
  once "$build/brackwell" >>"$work/game.ms"
done
floor=$(sort -n "$work/floor.ms" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
game=$(sort -n "$work/game.ms" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
echo "exec to the first picture, $runs runs each, alternating:"
echo "  floor (bare SDL, same libraries): $(stats "$work/floor.ms")"
echo "  brackwell:                        $(stats "$work/game.ms")"
awk -v g="$game" -v f="$floor" 'BEGIN {printf "  ratio of the medians: %.2f\n", g / f}'
