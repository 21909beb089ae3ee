#!/usr/bin/env bash
# The command lines of the game and of its UCI console, run as built: --help and --version
# answer at once with status 0, anything else is refused with one line naming it, the usage
# and status 2. No display and no sound driver is given, so a program that went on to start
# SDL would fail instead.
set -euo pipefail
game=$1
uci=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run PROGRAM ARGS... : sets status, out and err; "uci" on standard input shows whether the
# console went on to read it.
run() {
  status=0
  echo uci | env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=alsa \
    "$@" >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# refused PROGRAM BAD ARGS... : the program refuses ARGS, naming BAD, with the usage after.
refused() {
  local program=$1 bad=$2 name
  name=$(basename "$program")
  shift 2
  run "$program" "$@"
  [ "$status" -eq 2 ] || fail "$name $*: status $status, not 2"
  [ -z "$out" ] || fail "$name $*: wrote to standard output: $out"
  [ "$(head -n 1 "$work/err")" = "$name: unknown argument '$bad'" ] ||
    fail "$name $*: the first line does not name '$bad': $err"
  [[ "$(sed -n 2p "$work/err")" == "Usage: $name "* ]] || fail "$name $*: no usage after the error"
}

for program in "$game" "$uci"; do
  name=$(basename "$program")

  run "$program" --help
  [ "$status" -eq 0 ] || fail "$name --help: status $status"
  [[ "$out" == "Usage: $name ["*"--help | --version]"* ]] || fail "$name --help: no usage: $out"
  [[ "$out" != *uciok* ]] || fail "$name --help: went on to read commands"
  [ -z "$err" ] || fail "$name --help wrote to standard error: $err"

  run "$program" --version
  [ "$status" -eq 0 ] || fail "$name --version: status $status"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out', not '$name $version'"
  [ -z "$err" ] || fail "$name --version wrote to standard error: $err"

  # A bad argument is named even when a good one comes first; "-h" is not a short --help.
  refused "$program" --bogus --bogus
  refused "$program" -h -h
  refused "$program" extra --help extra
  refused "$program" --version=2 --version=2
  refused "$program" "" ""
done

# The console takes no speech options; the game's are no answer: "--help" still answers.
refused "$uci" --speech --speech
run "$game" --no-speech --help
[ "$status" -eq 0 ] && [[ "$out" == "Usage: brackwell "* ]] || fail "brackwell --no-speech --help: $out"

# The game's help tells the keys, the speech and where the games go.
run "$game" --help
for word in "left mouse button" "arrow keys" "Space, Enter" "Tab" "  B " "F11" "Escape" "games/" \
  "working directory" "  R " "  P " "--speech" "--no-speech" "speech-dispatcher"; do
  [[ "$out" == *"$word"* ]] || fail "brackwell --help does not mention '$word'"
done

# The console's help tells what a running go lets through, how it ends early, and the longest
# line it takes.
run "$uci" --help
for word in "stop, quit or the" "end of input" "isready is answered at once" "perft stopped" "1048576 bytes"; do
  [[ "$out" == *"$word"* ]] || fail "brackwell-uci --help does not mention '$word'"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
