#!/usr/bin/env bash
# The real program's window in the states a desktop puts it in, each case on its own Xvfb:
# window_states.sh <game program> [case].
# - clickthrough (openbox): two games side by side, one of them active; a single click on
#   "play game as white" of the other starts its game: the press that focuses a window acts.
# - f11-no-wm: without a window manager F11 leaves the window 800 x 600, and a tap on
#   "play game as white" starts the game (no picture drawn for a window SDL only thinks larger).
# - f11-openbox: F11 makes the window the size of the screen (1280 x 1024) with the picture
#   scaled 1.6 times between margins above and below; a tap on the scaled button starts the
#   game; F11 again gives the window back at 800 x 600.
# - f11-maximised (openbox): a window that the window manager maximised goes full screen by F11
#   and comes back maximised by F11 again.
# - held-minimised (openbox): a press held on the board while the window is minimised and
#   released on the root window; restored, the window selects e2 at the first tap. (SDL still
#   takes the button for held, as it never saw the release, and drops the next press as no
#   change: only its release reaches the game, which makes the whole tap of it.)
# - small-screen: on a 640 x 480 screen the window opens at 640 x 480 at 0,0, the picture
#   scaled 0.8 times, and a tap on the scaled button starts the game.
# - screen-saver: the X server's screen saver, set to start after 1 s without input and to draw
#   its black window rather than blank, covers the idle menu: the game does not hold it off.
# The game screen is told from the menu by the picture's point (90, 300): the board's black
# frame there, where the menu is gold. With a case's name, runs only that case (as the whole
# run does for each, so that every case has its own processes and clean-up).
set -euo pipefail
game=$(realpath "$1")

cases=(clickthrough f11-no-wm f11-openbox f11-maximised held-minimised small-screen screen-saver)

source "$(dirname "$0")/lib.sh"
if [ $# -eq 1 ]; then
  run_cases "$0" "$game" -- "${cases[@]}"
  exit
fi

name=$2
work=$(mktemp -d)
pids=()
cleanup() {
  # The games first, then the window manager, then the X server.
  local p
  for p in "${pids[@]}" ${openbox_pid:-} ${xvfb_pid:-}; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A step that fails where no check expects it (set -e) still says which, and where.
set -E
trap 'echo "FAIL [$name]: line $LINENO: \"$BASH_COMMAND\" failed"' ERR

fail() {
  echo "FAIL [$name]: $*"
  local f
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- ${f##*/}:"; cat "$f"; }
  done
  cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true
  exit 1
}

# start <name>: a game in its own working directory; sets wid once its menu is drawn.
start() {
  mkdir -p "$work/$1"
  launch "$1" "$game" "$work/$1"
  pids+=("$launched_pid")
  wid=$(window_of "$launched_pid")
  [ -n "$wid" ] || fail "$1: no window mapped within $WINDOW_WAIT s"
  await_pixel "$wid" 90 300 "$GOLD" || fail "$1: no menu on the screen: $seen at (90, 300)"
}

# is_maximised <window>: the window manager has maximised it.
is_maximised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }

# settled <window>: its geometry is the same as at the last call (kept in `maximised`).
settled() {
  local now
  now=$(geometry "$1")
  [ "$now" = "$maximised" ] && return 0
  maximised=$now
  sleep 0.2
  return 1
}

# is_viewable <window>: mapped and shown.
is_viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

# screen_is_black: the screen's middle, where the window is, is black (the screen saver); `seen`
# holds its colour.
screen_is_black() {
  import -window root "$work/shot.png" && seen=$(pixel 512 384) && [ "$seen" = "$BLACK" ]
}

# is_game <window> <x> <y> <what>: the window shows the game screen, read at its point (x, y),
# where the picture's (90, 300) is shown.
is_game() {
  await_pixel "$1" "$2" "$3" "$BLACK" || fail "$4: no game screen: $seen at ($2, $3), not the frame"
}

case $name in
  clickthrough)
    start_xvfb 1800x800
    start_openbox
    start one
    one=$wid
    start two
    two=$wid
    xdotool windowmove --sync "$one" 0 0
    xdotool windowmove --sync "$two" 900 0
    xdotool windowactivate --sync "$one"
    await_active "$one" || fail "the first game is not the active window ($seen, not $one)"
    echo "game one at $(geometry "$one") is active; game two at $(geometry "$two")"
    # One click on the other, inactive window.
    xdotool mousemove --window "$two" 400 375 sleep 0.2 click 1
    is_game "$two" 90 300 "one click on the inactive window's \"play game as white\""
    shoot "$one"
    [ "$(pixel 90 300)" = "$GOLD" ] || fail "the click started the active game, not the other"
    ;;

  f11-no-wm)
    start_xvfb 1024x768
    start one
    xdotool mousemove --window "$wid" 5 5 sleep 0.1 key F11
    sleep 0.5 # a window that does not change: nothing to wait for but a while
    seen=$(geometry "$wid")
    echo "after F11 without a window manager: $seen"
    [ "${seen#* }" = "800x600" ] || fail "F11 made the window $seen"
    await_pixel "$wid" 400 375 "100,100,100" || fail "no \"play game as white\" at (400, 375): $seen"
    tap "$wid" 400 375
    is_game "$wid" 90 300 "a tap on \"play game as white\" after F11"
    ;;

  f11-openbox)
    start_xvfb 1280x1024
    start_openbox
    start one
    before=$(geometry "$wid")
    xdotool windowactivate --sync "$wid" key F11
    await_geometry "$wid" "0,0 1280x1024" || fail "F11 made the window $seen, not the screen"
    echo "window $before, after F11: $seen"
    # The picture 1280 x 960 at (0, 32): its point p is shown at 1.6 p + (0, 32).
    await_pixel "$wid" 640 10 "$GOLD" || fail "no margin above the picture: $seen at (640, 10)"
    await_pixel "$wid" 400 632 "100,100,100" || fail "no scaled button at (400, 632): $seen"
    tap "$wid" 640 632 # "play game as white", (400, 375) in the picture
    is_game "$wid" 144 512 "a tap on the full screen's \"play game as white\""
    xdotool key F11
    await_geometry "$wid" 800x600 || fail "F11 again gave the window $seen, not 800x600"
    echo "after F11 again: $seen"
    is_game "$wid" 90 300 "the window given back"
    ;;

  f11-maximised)
    start_xvfb 1280x1024
    start_openbox
    start one
    wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
    until_true "$PICTURE_WAIT" is_maximised "$wid" ||
      fail "the window manager did not maximise the window: $(xprop -id "$wid" _NET_WM_STATE)"
    # Its new size comes after the state: the size once it has stopped changing.
    maximised=$(geometry "$wid")
    until_true "$PICTURE_WAIT" settled "$wid" || fail "the maximised window keeps changing"
    maximised=$(geometry "$wid")
    echo "maximised: $maximised"
    [ "${maximised#* }" != "800x600" ] || fail "the window manager did not resize the window"
    xdotool windowactivate --sync "$wid" key F11
    await_geometry "$wid" "0,0 1280x1024" || fail "F11 made the maximised window $seen, not the screen"
    xdotool key F11
    await_geometry "$wid" "$maximised" || fail "F11 again gave the window $seen, not maximised ($maximised)"
    echo "after F11 twice: $seen, $(xprop -id "$wid" _NET_WM_STATE)"
    is_maximised "$wid" || fail "F11 again left the window unmaximised"
    ;;

  held-minimised)
    start_xvfb 1280x1024
    start_openbox
    start one
    tap "$wid" 400 375
    is_game "$wid" 90 300 "\"play game as white\""
    [ "$(colours_in 300 350 50)" -eq 1 ] || fail "e3 is not a plain square at the start"
    # Held on e5, an empty square: it selects nothing.
    xdotool mousemove --window "$wid" 325 275 sleep 0.1 mousedown 1 sleep 0.2
    xdotool windowminimize --sync "$wid"
    echo "minimised with the button held: $(xwininfo -id "$wid" | awk '/Map State/ {print $3}')"
    xdotool mousemove 1200 1000 sleep 0.1 mouseup 1 sleep 0.2 # on the root window
    xdotool windowactivate --sync "$wid"
    until_true "$PICTURE_WAIT" is_viewable "$wid" || fail "the window was not restored"
    await_active "$wid" || fail "the restored window is not active ($seen, not $wid)"
    sleep 0.3 # the game takes the focus event before the tap, as a person's tap comes later
    echo "restored: $(xwininfo -id "$wid" | awk '/Map State/ {print $3}'), active $(xdotool getactivewindow)"
    tap "$wid" 325 425 # e2
    xdotool mousemove --window "$wid" 5 5 sleep 0.3
    shoot "$wid"
    markers=$(colours_in 300 350 50)
    echo "colours on e3 after one tap on e2: $markers"
    [ "$markers" -gt 1 ] || fail "the first tap on e2 after the restore did not select it"
    ;;

  small-screen)
    start_xvfb 640x480
    start one
    seen=$(geometry "$wid")
    echo "the window on a 640 x 480 screen: $seen"
    [ "$seen" = "0,0 640x480" ] || fail "the window opened at $seen, not 0,0 640x480"
    tap "$wid" 320 300 # "play game as white", (400, 375) in the picture
    is_game "$wid" 72 240 "a tap on the scaled \"play game as white\""
    ;;

  screen-saver)
    start_xvfb 1024x768
    start one
    # Set while the game holds the display open: the server takes its defaults back when its
    # last client leaves.
    xset s noblank
    xset s 1 1
    until_true "$PICTURE_WAIT" screen_is_black ||
      fail "no screen saver over the idle game within $PICTURE_WAIT s: $seen at the window's middle"
    echo "the screen after the last input: $seen at the window's middle"
    ;;

  *)
    fail "no such case"
    ;;
esac
