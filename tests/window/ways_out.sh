#!/usr/bin/env bash
# The ways out of the real program that need a window, each on its own Xvfb and in its own
# working directory: ways_out.sh <near-mate program> <game program> <silent server>. (Escape, a
# quit request,
# SIGTERM, SIGINT and a failed save on a quit are tested without a window in
# tests/main/quit_test.cpp.)
# - A finished game on the screen (the near-mate program: "play game as white", h5, f7 give
#   Qxf7#), ended by SIGHUP, the window destroyed from outside (xdotool windowclose) or the X
#   server killed: status 0, and games/ holds exactly one .pgn, with Qxf7# and 1-0. The same for
#   SIGTERM while the X server is stopped (SIGSTOP, a server that does not answer): the game is
#   saved and the program ends within 5 s, the server still stopped.
# - A running game (only "play game as white"), ended by SIGHUP, windowclose or the X server
#   killed: status 0, and no games/.
# - A finished game that cannot be saved (a plain file named games), ended by the X server
#   killed, from inside Xlib's handler: status 1, and standard error has the reason and the
#   game's PGN.
# - No display (DISPLAY unset, or naming a display without a server), the plain game: status 1
#   at once, and standard error says it cannot open a window.
# - A mute display, which takes the connection and never answers (the silent server on an X
#   display's socket, or on a Wayland socket with DISPLAY unset): status 1 within 15 s (the game
#   waits 5 s), and standard error says the display does not answer. SIGTERM, SIGINT or SIGHUP
#   while the start waits on it: status 0 at once, and no such line.
# With a third argument, runs only that case (as the whole run does for each, so that every case
# has its own processes and clean-up).
set -euo pipefail
near_mate=$(realpath "$1")
game=$(realpath "$2")
silent_server=$(realpath "$3")

cases=(
  "finished sighup" "finished windowclose" "finished x-killed" "finished x-stopped"
  "running sighup" "running windowclose" "running x-killed"
  "unsaved x-killed"
  "no-display unset" "no-display no-server"
  "mute-display x11" "mute-display wayland"
  "mute-display sigterm" "mute-display sigint" "mute-display sighup"
)

source "$(dirname "$0")/lib.sh"
if [ $# -eq 3 ]; then
  run_cases "$0" "$near_mate" "$game" "$silent_server" -- "${cases[@]}"
  exit
fi

name=$4
read -r state way <<<"$name"
work=$(mktemp -d)
cleanup() {
  [ -z "${game_pid:-}" ] || kill -9 "$game_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill -CONT "$xvfb_pid" 2>/dev/null || true
  [ -z "${server_pid:-}" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "${x_socket:-}" ] || rm -f "$x_socket" "$x_lock"
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A step that fails where no check expects it (set -e) still says which, and where.
set -E
trap 'echo "FAIL [$name]: line $LINENO: \"$BASH_COMMAND\" failed"' ERR
mkdir "$work/cwd"
status=""

fail() {
  echo "FAIL [$name]: $*"
  echo "exit status: ${status:-none}"
  echo "--- standard error:"
  cat "$work/game.err" 2>/dev/null || true
  echo "--- standard output:"
  cat "$work/game.out" 2>/dev/null || true
  echo "--- games:"
  ls -la "$work/cwd/games" 2>/dev/null || echo "(none)"
  exit 1
}

# Runs the program to its end; sets status. The program must end within EXIT_WAIT s of the way
# out.
end_by() {
  case $way in
    sighup) kill -HUP "$game_pid" ;;
    windowclose) xdotool windowclose "$wid" ;;
    x-killed)
      kill "$xvfb_pid"
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
      ;;
    x-stopped)
      # SDL's own wake of the sleeping loop and the window's teardown both go through the
      # server: neither may be waited for.
      kill -STOP "$xvfb_pid"
      kill -TERM "$game_pid"
      await_exit "$game_pid" 5 || fail "still running 5 s after SIGTERM, the X server stopped"
      ;;
    *) fail "no such way out" ;;
  esac
  await_exit "$game_pid" || fail "still running $EXIT_WAIT s after the way out"
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
}

if [ "$state" = "no-display" ]; then
  if [ "$way" = "unset" ]; then
    unset DISPLAY
  else
    # The first display number from 200 on that no server answers.
    for n in $(seq 200 999); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 || break
    done
    export DISPLAY=":$n"
  fi
  start_ns=$(date +%s%N)
  launch game "$game" "$work/cwd" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
  game_pid=$launched_pid
  await_exit "$game_pid" || fail "still running $EXIT_WAIT s after its start with DISPLAY=${DISPLAY-(unset)}"
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  took=$((($(date +%s%N) - start_ns) / 1000000))
  echo "DISPLAY=${DISPLAY-(unset)}: status $status after $took ms: $(head -c 200 "$work/game.err")"
  [ "$status" -eq 1 ] || fail "status $status, not 1"
  # At once: well below the 5 s that the game gives a display which does not answer.
  [ "$took" -le 4000 ] || fail "took $took ms to give up"
  grep -qF "brackwell: cannot open a window: " "$work/game.err" || fail "no 'cannot open a window'"
  [ ! -e "$work/cwd/games" ] || fail "games/ written"
  exit 0
fi

if [ "$state" = "mute-display" ]; then
  # The silent server on a socket of its own; the game is waiting on it once it is taken.
  if [ "$way" = "wayland" ]; then
    socket=$work/wayland-mute
    unset DISPLAY
    export WAYLAND_DISPLAY=$socket
  else
    # An X display number that no server has: its lock file, taken first, keeps an X server
    # started beside the test off it.
    mkdir -p /tmp/.X11-unix
    for n in $(seq 600 999); do
      x_lock=/tmp/.X$n-lock
      [ ! -e "/tmp/.X11-unix/X$n" ] && (set -C && printf '%10d\n' $$ >"$x_lock") 2>/dev/null && break
      x_lock=""
    done
    [ -n "$x_lock" ] || fail "no free X display number"
    x_socket=/tmp/.X11-unix/X$n
    socket=$x_socket
    export DISPLAY=":$n"
    unset WAYLAND_DISPLAY
  fi
  "$silent_server" "$socket" mute "$work/taken" &
  server_pid=$!
  start_ns=$(date +%s%N)
  launch game "$game" "$work/cwd" -u SDL_VIDEODRIVER
  game_pid=$launched_pid
  until_true "$WINDOW_WAIT" test -e "$work/taken" ||
    fail "the game did not connect to the mute display within $WINDOW_WAIT s"
  case $way in
    sigterm | sigint | sighup)
      kill -"${way#sig}" "$game_pid"
      # The display's deadline would end it after 5 s, saying so: the check below tells them apart.
      await_exit "$game_pid" || fail "still running $EXIT_WAIT s after $way"
      ;;
    *) await_exit "$game_pid" 15 || fail "still running 15 s after its start on a mute display" ;;
  esac
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  took=$((($(date +%s%N) - start_ns) / 1000000))
  echo "mute display, $way: status $status after $took ms: $(head -c 200 "$work/game.err")"
  [ ! -e "$work/cwd/games" ] || fail "games/ written"
  case $way in
    sigterm | sigint | sighup)
      [ "$status" -eq 0 ] || fail "status $status, not 0"
      ! grep -q "does not answer" "$work/game.err" || fail "'does not answer' after a signal"
      ;;
    *)
      [ "$status" -eq 1 ] || fail "status $status, not 1"
      grep -qF "brackwell: the display \"${DISPLAY:-$WAYLAND_DISPLAY}\" does not answer" \
        "$work/game.err" || fail "standard error does not say the display does not answer"
      ;;
  esac
  exit 0
fi

start_xvfb 1024x768
[ "$state" != "unsaved" ] || : >"$work/cwd/games"
launch game "$near_mate" "$work/cwd"
game_pid=$launched_pid
wid=$(window_of "$game_pid")
[ -n "$wid" ] || fail "no window mapped within $WINDOW_WAIT s"
# The menu is drawn (gold where the game's board frame will be): the program takes clicks now.
await_pixel "$wid" 90 300 "$GOLD" || fail "no menu on the screen: $seen at (90, 300)"
tap "$wid" 400 375 # "play game as white"
await_pixel "$wid" 90 300 "$BLACK" || fail "no game on the screen: $seen at (90, 300)"
if [ "$state" != "running" ]; then
  tap "$wid" 475 275 # h5
  tap "$wid" 375 175 # f7: Qxf7#
  # The "game over" banner, black where the game screen is gold.
  await_pixel "$wid" 130 50 "$BLACK" || fail "no 'game over' on the screen: $seen at (130, 50)"
fi

end_by
echo "$state game, $way: status $status"
case $state in
  finished)
    [ "$status" -eq 0 ] || fail "status $status, not 0"
    pgns=("$work/cwd/games/"*.pgn)
    [ -e "${pgns[0]}" ] || fail "no .pgn in games/"
    [ "${#pgns[@]}" -eq 1 ] || fail "${#pgns[@]} .pgn files in games/, not one"
    grep -qF 'Qxf7#' "${pgns[0]}" || fail "no Qxf7# in $(cat "${pgns[0]}")"
    grep -qF '[Result "1-0"]' "${pgns[0]}" || fail "no 1-0 result in $(cat "${pgns[0]}")"
    grep -qE 'Qxf7# 1-0\s*$' "${pgns[0]}" || fail "the moves do not end in Qxf7# 1-0"
    ;;
  running)
    [ "$status" -eq 0 ] || fail "status $status, not 0"
    [ ! -e "$work/cwd/games" ] || fail "games/ written for a running game"
    ;;
  unsaved)
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    grep -qF "brackwell: could not save the game:" "$work/game.err" || fail "no 'could not save'"
    grep -qF 'Qxf7#' "$work/game.err" || fail "no PGN (Qxf7#) on standard error"
    [ -f "$work/cwd/games" ] || fail "the plain file games is gone"
    ;;
esac
