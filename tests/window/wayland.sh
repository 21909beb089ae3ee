#!/usr/bin/env bash
# The real program on a Wayland desktop without X: sway, headless, drawing in software (pixman),
# without XWayland, the keys typed by wtype; each case with its own sway and working directory:
# wayland.sh <near-mate program> <game program> [case].
# - menu: with SDL_VIDEODRIVER=wayland the window maps at 800 x 600 and shows, pixel for pixel,
#   the menu that the same program shows under Xvfb through the window system's shared memory;
#   the protocol trace (WAYLAND_DEBUG) has no idle inhibitor, and sway holds no idle off for the
#   window; Escape ends the program with status 0.
# - keyboard: the near-mate program, from the keys alone (the keypad's arrows among them): Down
#   Return starts the game as White, the queen goes h5 to f7, mate; Escape: status 0 and games/
#   holds the game, Qxf7# 1-0.
# - f11: F11 makes the window the output's size (1280 x 1024), the picture scaled 1.6 times
#   between margins above and below; the keys start a game there; F11 again gives the window
#   back at 800 x 600 with the game on it.
# - "compositor-gone <state>": sway ends under a finished game (status 0, one .pgn with Qxf7#), a
#   running one (status 0, no games/) and a finished one that cannot be saved (a plain file named
#   games: status 1, the reason and the PGN on standard error).
# - no-renderer: SDL's renderer refused (a preloaded stand-in for SDL_CreateRenderer): the window
#   has no surface on Wayland either, so start-up stops at once with status 1 and "brackwell:
#   cannot draw on the window: <reason>".
# sway (scripts/sway.sh) refuses to run as root: there it runs as the user 65534. Where that
# cannot be, the script says so and exits with 77, which ctest counts as skipped.
set -euo pipefail
near_mate=$(realpath "$1")
game=$(realpath "$2")

cases=(menu keyboard f11 "compositor-gone finished" "compositor-gone running"
  "compositor-gone unsaved" no-renderer)

source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/../../scripts/sway.sh"

if [ $# -eq 2 ]; then
  if ! sway_can_run; then
    echo "SKIPPED: sway does not run as root, and no unprivileged user is possible here"
    exit 77
  fi
  run_cases "$0" "$near_mate" "$game" -- "${cases[@]}"
  exit
fi

name=$3
read -r what state <<<"$name"
work=$(mktemp -d)
cleanup() {
  [ -z "${game_pid:-}" ] || kill -9 "$game_pid" 2>/dev/null || true
  [ -z "${sway_pid:-}" ] || kill "$sway_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
set -E
trap 'echo "FAIL [$name]: line $LINENO: \"$BASH_COMMAND\" failed"' ERR
mkdir "$work/cwd"
status=""

fail() {
  echo "FAIL [$name]: $*"
  echo "exit status: ${status:-none}"
  local f
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- ${f##*/}:"; tail -n 20 "$f"; }
  done
  echo "--- sway:"
  tail -n 20 "$work/sway.log" 2>/dev/null || true
  cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
  exit 1
}

# view <jq expression>: of the game's window in sway's tree, or nothing while it is not mapped.
view() {
  swaymsg -t get_tree | jq -r --argjson pid "$game_pid" \
    "[.. | objects | select(.pid? == \$pid and .app_id? != null)][0] // empty | $1"
}

# geometry_wl: "x,y wxh" of the window's picture on the output.
geometry_wl() {
  view '"\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"'
}

# await_window [size]: true once the window is mapped (at that size, "wxh", if told) within
# WINDOW_WAIT s;
# sets geometry. A game that has ended fails at once.
await_window() {
  local deadline=$((SECONDS + WINDOW_WAIT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window was mapped"
    geometry=$(geometry_wl)
    [ -n "$geometry" ] && { [ -z "${1:-}" ] || [ "${geometry#* }" = "$1" ]; } && return 0
    sleep 0.1
  done
  return 1
}

# shoot_wl: the window's picture as the output shows it now, in $work/shot.png.
shoot_wl() { grim -t ppm -g "$(geometry_wl)" - | convert ppm:- "$work/shot.png"; }

# await_wl_pixel <x> <y> <colour>: true once a screenshot shows the colour at the window's point
# within PICTURE_WAIT s; `seen` holds the last colour seen there.
await_wl_pixel() {
  local deadline=$((SECONDS + PICTURE_WAIT))
  while :; do
    seen=$(shoot_wl && pixel "$1" "$2") || seen="(no screenshot)"
    [ "$seen" = "$3" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# keys <key...>: typed into the focused window a little apart. wtype's virtual keyboard must
# exist before its keys reach the game: the first one waits for it.
keys() {
  local args=(-s 600) k
  for k in "$@"; do args+=(-k "$k" -s 120); done
  wtype "${args[@]}"
  sleep 0.3
}

# start_game <name> <program> [env's VAR=value...]: the program on sway, its menu shown.
start_game() {
  local name=$1 program=$2
  shift 2
  launch "$name" "$program" "$work/cwd" -u DISPLAY XDG_CACHE_HOME="$work/cache" "$@"
  game_pid=$launched_pid
  await_window || fail "no window mapped within $WINDOW_WAIT s"
  await_wl_pixel 90 300 "$GOLD" || fail "no menu on the screen: $seen at (90, 300)"
}

# mate_by_keys: on the near-mate program's menu, a game as White to Qxf7#, from the keys alone:
# the cursor shows on e2, goes to h5 (the queen) and then to f7.
mate_by_keys() {
  keys Down Return
  await_wl_pixel 90 300 "$BLACK" || fail "Down Return started no game: $seen at (90, 300)"
  keys KP_Up KP_Right Right KP_Right Up KP_Up Up Return KP_Left Left KP_Up Up Return
  await_wl_pixel 130 50 "$BLACK" || fail "no 'game over' on the screen: $seen at (130, 50)"
}

# end_game <way>: the program ends by Escape or by sway's end, within EXIT_WAIT s; sets status.
end_game() {
  if [ "$1" = escape ]; then
    keys Escape
  else
    kill "$sway_pid"
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=""
  fi
  await_exit "$game_pid" || fail "still running $EXIT_WAIT s after $1"
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
}

# has_one_mate: games/ holds exactly one game, which ends in Qxf7# 1-0.
has_one_mate() {
  local pgns=("$work/cwd/games/"*.pgn)
  [ -e "${pgns[0]}" ] || fail "no .pgn in games/"
  [ "${#pgns[@]}" -eq 1 ] || fail "${#pgns[@]} .pgn files in games/, not one"
  grep -qE 'Qxf7# 1-0\s*$' "${pgns[0]}" || fail "the game does not end in Qxf7# 1-0: $(cat "${pgns[0]}")"
}

case $what in
  menu)
    # The menu under Xvfb first, the pointer away from the window.
    start_xvfb 1024x768
    xdotool mousemove 0 0
    launch x11 "$game" "$work/cwd" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
    game_pid=$launched_pid
    wid=$(window_of "$game_pid")
    [ -n "$wid" ] || fail "no window under Xvfb mapped within $WINDOW_WAIT s"
    await_pixel "$wid" 90 300 "$GOLD" || fail "no menu under Xvfb: $seen at (90, 300)"
    timeout 10 import -window "$wid" "$work/x11.png" ||
      fail "no screenshot under Xvfb (the game $(kill -0 "$game_pid" 2>/dev/null || echo "not ")running)"
    xdotool key --window "$wid" Escape
    await_exit "$game_pid" || fail "the game under Xvfb is still running $EXIT_WAIT s after Escape"
    game_pid=""
    kill "$xvfb_pid"
    xvfb_pid=""

    start_sway 1280x1024 || fail "sway did not start"
    start_game game "$game" SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=1
    echo "the window on sway: $geometry"
    [ "${geometry#* }" = "800x600" ] || fail "the window is $geometry, not 800x600"
    differ=$(compare -metric AE "$work/x11.png" "$work/shot.png" null: 2>&1) || true
    echo "pixels that differ from the menu under Xvfb: $differ"
    [ "$differ" = "0" ] || fail "$differ pixels differ from the menu under Xvfb"
    grep -q 'xdg_toplevel.*set_app_id("org.brackwell.brackwell")' "$work/game.err" || fail "no protocol trace"
    ! grep -q 'create_inhibitor' "$work/game.err" || fail "an idle inhibitor: $(grep create_inhibitor "$work/game.err")"
    [ "$(view .inhibit_idle)" = "false" ] || fail "sway holds idle off for the window"
    end_game escape
    [ "$status" -eq 0 ] || fail "status $status after Escape, not 0"
    [ ! -e "$work/cwd/games" ] || fail "games/ written from the menu"
    ;;

  keyboard)
    start_sway 1280x1024 || fail "sway did not start"
    start_game game "$near_mate"
    mate_by_keys
    end_game escape
    echo "a mate from the keys, then Escape: status $status"
    [ "$status" -eq 0 ] || fail "status $status, not 0"
    has_one_mate
    ;;

  f11)
    start_sway 1280x1024 || fail "sway did not start"
    start_game game "$game"
    keys F11
    await_window 1280x1024 || fail "F11 made the window $geometry, not the output's 1280x1024"
    echo "after F11: $geometry, full screen $(view .fullscreen_mode)"
    # The picture 1280 x 960 at (0, 32): its point p is shown at 1.6 p + (0, 32).
    await_wl_pixel 640 10 "$GOLD" || fail "no margin above the picture: $seen at (640, 10)"
    await_wl_pixel 400 632 "100,100,100" || fail "no scaled button at (400, 632): $seen"
    keys Down Return
    await_wl_pixel 144 512 "$BLACK" || fail "no game on the full screen: $seen at (144, 512)"
    keys F11
    await_window 800x600 || fail "F11 again gave the window $geometry, not 800x600"
    echo "after F11 again: $geometry, full screen $(view .fullscreen_mode)"
    await_wl_pixel 90 300 "$BLACK" || fail "no game in the window given back: $seen at (90, 300)"
    ;;

  compositor-gone)
    start_sway 1280x1024 || fail "sway did not start"
    [ "$state" != "unsaved" ] || : >"$work/cwd/games"
    start_game game "$near_mate"
    if [ "$state" = "running" ]; then
      keys Down Return
      await_wl_pixel 90 300 "$BLACK" || fail "Down Return started no game: $seen at (90, 300)"
    else
      mate_by_keys
    fi
    end_game sway-killed
    echo "$state game, sway ended: status $status"
    case $state in
      finished)
        [ "$status" -eq 0 ] || fail "status $status, not 0"
        has_one_mate
        ;;
      running)
        [ "$status" -eq 0 ] || fail "status $status, not 0"
        [ ! -e "$work/cwd/games" ] || fail "games/ written for a running game"
        ;;
      unsaved)
        [ "$status" -eq 1 ] || fail "status $status, not 1"
        grep -qF "brackwell: could not save the game:" "$work/game.err" || fail "no 'could not save'"
        grep -qF 'Qxf7#' "$work/game.err" || fail "no PGN (Qxf7#) on standard error"
        ;;
    esac
    ;;

  no-renderer)
    start_sway 1280x1024 || fail "sway did not start"
    cat >"$work/no_renderer.c" <<'END'
#include <SDL.h>
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    (void)window, (void)index, (void)flags;
    SDL_SetError("no renderer here");
    return NULL;
}
END
    gcc -shared -fPIC -o "$work/no_renderer.so" "$work/no_renderer.c" $(pkg-config --cflags sdl2)
    launch game "$game" "$work/cwd" -u DISPLAY LD_PRELOAD="$work/no_renderer.so"
    game_pid=$launched_pid
    await_exit "$game_pid" || fail "still running $EXIT_WAIT s after its start"
    status=0
    wait "$game_pid" || status=$?
    echo "without a renderer: status $status: $(cat "$work/game.err")"
    game_pid=""
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    grep -qxF "brackwell: cannot draw on the window: no renderer here" "$work/game.err" ||
      fail "no 'cannot draw on the window: no renderer here'"
    ;;

  *)
    fail "no such case"
    ;;
esac
