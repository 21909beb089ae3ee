# Sourced by the scripts that run the game on a Wayland compositor without X. start_sway
# <width>x<height> starts sway headless (software rendering, no input devices, no XWayland) on
# an output of that size, waits until it answers on its socket (within 10 s), exports
# XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK for the game and the tools, unsets DISPLAY so
# that nothing reaches an X server, and sets sway_pid. Needs a variable `work` naming a scratch
# directory. sway refuses to run as root: there it runs as the user 65534 (setpriv), with its own
# runtime directory, which root reaches all the same; sway_can_run says whether that can be.
sway_as=()
if [ "$(id -u)" -eq 0 ]; then
  sway_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

sway_can_run() { [ ${#sway_as[@]} -eq 0 ] || "${sway_as[@]}" true 2>/dev/null; }

start_sway() {
  local run=$work/run
  chmod 711 "$work" # sway's user reads its configuration here
  mkdir -m 700 "$run"
  [ ${#sway_as[@]} -eq 0 ] || chown 65534:65534 "$run"
  cat >"$work/sway.config" <<END
xwayland disable
output HEADLESS-1 mode $1
default_border none
default_floating_border none
for_window [app_id="^org\.brackwell\.brackwell$"] floating enable
END
  chmod 644 "$work/sway.config"
  env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$run" XDG_RUNTIME_DIR="$run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${sway_as[@]}" sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  unset DISPLAY
  export XDG_RUNTIME_DIR=$run
  local deadline=$((SECONDS + 10)) socket
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$sway_pid" 2>/dev/null; do
    socket=$(find "$run" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
    if [ -n "$socket" ] && [ -S "$run/wayland-1" ] &&
      SWAYSOCK=$socket swaymsg -t get_version >/dev/null 2>&1; then
      export WAYLAND_DISPLAY=wayland-1 SWAYSOCK=$socket
      return 0
    fi
    sleep 0.05
  done
  cat "$work/sway.log"
  echo "sway did not start" >&2
  return 1
}
