# Sourced by the scripts that run the game in a real X server. start_xvfb <width>x<height>
# starts Xvfb on a display it picks itself (so parallel runs never meet), waits until it is
# ready (within 30 s, for a loaded machine), exports DISPLAY and sets xvfb_pid. Needs a variable `work` naming a scratch directory.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log"
    echo "Xvfb did not say its display within 30 s" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}
