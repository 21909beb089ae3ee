#!/usr/bin/env bash
# The Debian package as a whole: made by CPack from the build tree, twice, the same byte for byte;
# checked by lintian, appstreamcli and desktop-file-validate; its game unpacked into a scratch
# directory and started under Xvfb from an unrelated working directory: the menu shows, the
# window's WM_CLASS is the desktop entry's id and StartupWMClass, Escape ends it with 0; and on
# the headless sway of the window tests, the window's app_id is the desktop entry's id.
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'kill "${game_pid:-}" "${xvfb_pid:-}" "${sway_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The package, made into a directory of our own so the build tree's own package is left alone.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/out" -maxdepth 1 -name "brackwell_${version}_*.deb")
[ -n "$deb" ] || fail "no brackwell_${version}_<arch>.deb made"
[[ "$(basename "$deb")" == "brackwell_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "the package is called $(basename "$deb")"
echo "package: $(basename "$deb")"

# Made again a second later, the package is the same: its time stamps come from the changelog.
sleep 1.1
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/again" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack, the second time"; }
cmp "$deb" "$work/again/$(basename "$deb")" ||
  fail "the package made twice differs: $(ar tv "$deb" | head -n 3)"
stamps=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
release=$(sed -n 's/^ -- .*>  //p' "$(dirname "$0")/../../packaging/changelog" | head -n 1)
[ "$stamps" = "$(date -u -d "$release" '+%Y-%m-%d %H:%M:%S')" ] ||
  fail "the files' time stamps are not the changelog's date: $stamps"

# Its control data: section, dependencies, and no maintainer scripts.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends)
echo "depends: $depends"
for dependency in fonts-inter libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 \
    libsdl2-ttf-2.0-0 libc6; do
  [[ ", $depends," == *", $dependency"[\ ,]* ]] || fail "Depends lacks $dependency"
done
# The speech server is recommended, and what Wayland draws with (EGL and Mesa's drivers); the
# game speaks the speech server's protocol itself and SDL loads its drawing libraries at run
# time, so neither is depended on.
recommends="speech-dispatcher, libegl1, libgl1-mesa-dri"
[ "$(field Recommends)" = "$recommends" ] || fail "Recommends is '$(field Recommends)'"
[[ "$depends" != *libspeechd* ]] || fail "Depends names the speech client library: $depends"
dpkg-deb -e "$deb" "$work/control"
control_files=$(cd "$work/control" && echo *)
[ "$control_files" = "control md5sums" ] ||
  fail "control files besides control and md5sums: $control_files"

# Its contents, listed.
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
  sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/games/brackwell
  /usr/games/brackwell-uci
  /usr/share/games/brackwell/assets/title.png
  /usr/share/games/brackwell/assets/pieces/w_king.png
  /usr/share/games/brackwell/assets/sound/move-self.mp3
  "/usr/share/games/brackwell/assets/font/semibold.otf -> ../../../../fonts/opentype/inter/Inter-SemiBold.otf"
  /usr/share/applications/org.brackwell.brackwell.desktop
  /usr/share/metainfo/org.brackwell.brackwell.metainfo.xml
  /usr/share/man/man6/brackwell.6.gz
  /usr/share/man/man6/brackwell-uci.6.gz
  /usr/share/doc/brackwell/copyright
  /usr/share/doc/brackwell/changelog.gz
  /usr/share/locale/de/LC_MESSAGES/brackwell.mo
  /usr/share/locale/pt_BR/LC_MESSAGES/brackwell.mo
  /usr/share/locale/ru/LC_MESSAGES/brackwell.mo
)
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/brackwell.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
[ "$(grep -c '\.otf' "$work/contents")" -eq 1 ] || fail "the package holds a font of its own"

# lintian: no error and no warning (informational notes are allowed).
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian"

# Unpacked, the files check out, and each icon is the king at a whole multiple of 16 x 16.
root="$work/root"
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.brackwell.brackwell.metainfo.xml" ||
  fail "appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/org.brackwell.brackwell.desktop" ||
  fail "desktop-file-validate"
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/brackwell.png"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] ||
    fail "$icon is not ${size}x${size}"
  scale=$((size / 16))
  convert "$root/usr/share/games/brackwell/assets/pieces/w_king.png" -sample "$((scale * 100))%" \
    "$work/king.png"
  [ "$(compare -metric AE "$work/king.png" "$icon" null: 2>&1)" = 0 ] ||
    fail "the ${size}x${size} icon is not the king scaled ${scale} times"
done

# The unpacked root gets the one file the package takes from its dependency, as apt would put it.
font=/usr/share/fonts/opentype/inter/Inter-SemiBold.otf
mkdir -p "$root$(dirname "$font")"
ln -s "$font" "$root$font"
[ -r "$root/usr/share/games/brackwell/assets/font/semibold.otf" ] || fail "the font link is broken"

game="$root/usr/games/brackwell"
[ "$("$game" --version)" = "brackwell $version" ] || fail "the unpacked game's --version"

# Started under Xvfb from a directory that has nothing of the game's.
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1024x768 || fail "Xvfb did not start"

mkdir "$work/elsewhere"
cd "$work/elsewhere"
SDL_AUDIODRIVER=dummy "$game" >"$work/game.log" 2>&1 &
game_pid=$!
wid=$(timeout 30 xdotool search --sync --name '^brackwell$' | head -n 1) ||
  { cat "$work/game.log"; fail "no window"; }
sleep 1
import -window "$wid" "$work/shot.png"
cp "$work/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true

# The menu: its gold fills the window, and the title and king are drawn on it.
rgb="%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]"
pixel=$(convert "$work/shot.png" -format "$rgb" -crop "1x1+20+20" +repage info:)
echo "menu colour: $pixel"
[ "$pixel" = "218,177,99" ] || fail "the menu is not shown"
colours=$(convert "$work/shot.png" -unique-colors txt: | grep -c '^[0-9]')
[ "$colours" -gt 10 ] || fail "the menu has only $colours colours"

# The desktop finds the entry from the window: its id, StartupWMClass and WM_CLASS are one name.
entry="$root/usr/share/applications/org.brackwell.brackwell.desktop"
desktop_id=$(basename "$entry" .desktop)
grep -qxF "StartupWMClass=$desktop_id" "$entry" || fail "StartupWMClass is not $desktop_id"
wm_class=$(xprop -id "$wid" WM_CLASS)
echo "$wm_class"
[ "$wm_class" = "WM_CLASS(STRING) = \"$desktop_id\", \"$desktop_id\"" ] ||
  fail "the window's WM_CLASS is not $desktop_id"

xdotool key --window "$wid" Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
echo "exit status: $status"
[ "$status" -eq 0 ] || { cat "$work/game.log"; fail "the game ended with $status"; }
[ ! -e "$work/elsewhere/games" ] || fail "the game made games/ without a finished game"
kill "$xvfb_pid"
xvfb_pid=""

# On Wayland, the window's app_id. sway refuses to run as root; where it cannot run as another
# user either, this check alone is left out (the window tests are skipped there too).
source "$(dirname "$0")/../../scripts/sway.sh"
if sway_can_run; then
  start_sway 1024x768 || fail "sway did not start"
  SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$game" >"$work/game.log" 2>&1 &
  game_pid=$!
  app_id=""
  deadline=$((SECONDS + 30))
  while [ -z "$app_id" ] && [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log"; fail "the game ended on sway"; }
    app_id=$(swaymsg -t get_tree | jq -r --argjson pid "$game_pid" \
      '[.. | objects | select(.pid? == $pid and .app_id? != null)][0].app_id // empty')
    [ -n "$app_id" ] || sleep 0.1
  done
  echo "app_id on sway: ${app_id:-(no window within 30 s)}"
  [ "$app_id" = "$desktop_id" ] || fail "the window's app_id is '$app_id', not $desktop_id"
else
  echo "SKIPPED: the app_id on sway (sway cannot run here)"
fi
echo "PASS"
