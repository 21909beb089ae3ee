#!/usr/bin/env bash
# brackwell-uci never outlives its input: a GUI that ends during a perft (here, the input's end
# right after `go perft 12`, a count of hours) leaves no console counting on. The perft says it
# stopped, and the console exits with status 0. A search at the end of input still answers.
set -euo pipefail
uci=$1
fail() {
  echo "FAIL: $*"
  exit 1
}
# Far beyond what a stopped count takes on a loaded machine; far below the count itself.
LIMIT=60
status=0
out=$(printf 'position startpos\ngo perft 12\n' | timeout "$LIMIT" "$uci") || status=$?
[ "$status" -ne 124 ] || fail "still counting $LIMIT s after the end of its input"
[ "$status" -eq 0 ] || fail "exit status $status: $out"
[[ "$out" == *$'\nperft stopped: '*' of 20 moves counted'* ]] || fail "no 'perft stopped': $out"
[[ "$out" != *"Nodes searched"* ]] || fail "the count went to its end: $out"

out=$(printf 'position startpos moves e2e4\ngo\n' | timeout "$LIMIT" "$uci")
[[ "$out" == "bestmove "* ]] || fail "no bestmove for a search at the end of input: $out"
echo "PASS"
