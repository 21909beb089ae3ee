# Sourced by the window tests that start the real program more than once: starting a game,
# finding its window, reading its pixels and waiting for its end. Needs a variable `work` naming
# a scratch directory; brings in start_xvfb.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

# How long each wait on the window system may take, in seconds, before the test fails and says
# what it waited for. Every wait ends as soon as its condition holds, so these cost nothing when
# all is well; they are set for a loaded two-core machine, where a window has taken over 10 s to
# be mapped beside a window manager.
WINDOW_WAIT=30  # a window mapped, a window manager started
PICTURE_WAIT=10 # a picture shown, a window's new size, after an input
EXIT_WAIT=10    # the program's end after the way out

# run_cases <script> <its fixed arguments...> -- <case...>: runs the script once for each case,
# as `script <fixed arguments...> <case>`, each in processes of its own; reports each case and
# fails when any failed.
run_cases() {
  local script=$1 fixed=() failed=() c start
  shift
  while [ "$1" != "--" ]; do fixed+=("$1"); shift; done
  shift
  for c in "$@"; do
    start=$SECONDS
    if bash "$script" "${fixed[@]}" "$c"; then
      echo "ok: $c ($((SECONDS - start)) s)"
    else
      failed+=("$c")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    return 1
  fi
  echo "PASS"
}

# The menu's background and the board's frame, as the screenshots show them.
GOLD="218,177,99"
BLACK="0,0,0"

# launch <name> <program> <working directory> [env's options and VAR=value...]: starts the
# program without sound, its standard output and error in $work/<name>.out and <name>.err; sets
# launched_pid. Bash may start a script's background job with SIGINT ignored (it does for a
# simple command), and SDL leaves an ignored SIGINT alone: SIGINT is put back to its default, so
# that it reaches the program as a terminal's Ctrl-C would, whatever the shell.
launch() {
  local name=$1 program=$2 dir=$3
  shift 3
  (cd "$dir" && exec env --default-signal=INT "$@" SDL_AUDIODRIVER=dummy "$program" \
    >"$work/$name.out" 2>"$work/$name.err") &
  launched_pid=$!
}

# window_of <pid>: the program's window once it is mapped, or nothing within WINDOW_WAIT s; then
# standard error says whether the program still runs.
window_of() {
  local found
  found=$(timeout "$WINDOW_WAIT" xdotool search --sync --all --onlyvisible --pid "$1" \
    --name '^brackwell$' 2>/dev/null | head -n 1 || true)
  if [ -z "$found" ]; then
    echo "no window of process $1 mapped within $WINDOW_WAIT s; the process" \
      "$(kill -0 "$1" 2>/dev/null && echo "still runs" || echo "has ended")" >&2
  fi
  echo "$found"
}

# until_true <seconds> <command...>: true once the command succeeds, tried every 0.1 s; false
# when the seconds pass first.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# shoot <window>: the window as it is shown now, in $work/shot.png.
shoot() { import -window "$1" "$work/shot.png"; }

# pixel <x> <y>: "r,g,b" of the last screenshot.
pixel() {
  convert "$work/shot.png" -format "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]" \
    -crop "1x1+$1+$2" +repage info:
}

# await_pixel <window> <x> <y> <colour> [seconds]: true once a screenshot shows the colour at
# the window's point (within PICTURE_WAIT s unless told); `seen` holds the last colour seen there.
await_pixel() {
  local deadline=$((SECONDS + ${5:-$PICTURE_WAIT}))
  while :; do
    seen=$(shoot "$1" && pixel "$2" "$3") || seen="(no screenshot)"
    [ "$seen" = "$4" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# tap <window> <x> <y>: the pointer to the window's point, a press and its release back to back.
tap() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1 sleep 0.2
}

# await_exit <pid> [seconds]: true once the process has ended (within EXIT_WAIT s unless told).
await_exit() {
  local i
  for ((i = 0; i < ${2:-$EXIT_WAIT} * 20; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  ! kill -0 "$1" 2>/dev/null
}

# start_openbox: the window manager on the display, ready once it has announced itself on the
# root window (within WINDOW_WAIT s); sets openbox_pid. Its files go to the scratch directory, not the
# user's home. An openbox that dies at once (seen once: "Failed to open the display" on a fresh
# Xvfb while other X servers started beside it) is started again, up to three times.
start_openbox() {
  local attempt
  for attempt in 1 2 3; do
    HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    local deadline=$((SECONDS + WINDOW_WAIT))
    while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$openbox_pid" 2>/dev/null; do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.05
    done
    kill "$openbox_pid" 2>/dev/null || true
    echo "openbox did not start on $DISPLAY (attempt $attempt):"
    cat "$work/openbox.log"
    sleep 0.2
  done
  kill -0 "$xvfb_pid" 2>/dev/null || echo "(the X server $xvfb_pid is gone)"
  cat "$work/xvfb.log"
  return 1
}

# geometry <window>: "x,y wxh" of the window on the screen.
geometry() {
  xdotool getwindowgeometry "$1" | awk '/Position/ {p = $2} /Geometry/ {print p " " $2}'
}

# await_geometry <window> <"x,y wxh" or "wxh">: true once the window has that place and size (or
# that size) within PICTURE_WAIT s; `seen` holds the last geometry.
await_geometry() {
  local deadline=$((SECONDS + PICTURE_WAIT))
  while :; do
    seen=$(geometry "$1")
    [ "$seen" = "$2" ] || [ "${seen#* }" = "$2" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# await_active <window>: true once it is the active window within PICTURE_WAIT s; `seen` holds
# the last active window.
await_active() {
  local deadline=$((SECONDS + PICTURE_WAIT))
  while :; do
    seen=$(xdotool getactivewindow 2>/dev/null || echo none)
    [ "$seen" = "$1" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# colours_in <x> <y> <size>: the number of distinct colours in that square of the last screenshot.
colours_in() {
  convert "$work/shot.png" -crop "$3x$3+$1+$2" +repage -unique-colors txt: | grep -c '^[0-9]'
}
