#!/usr/bin/env bash
# Perft 6 from the start position, ours and Debian's stockfish, one after the other in the same
# run, each timed in CPU seconds less its start-up; prints both in nodes per second.
# Usage: bench/chess/compare-perft.sh [build-dir]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
stockfish="${STOCKFISH:-/usr/games/stockfish}"
uci="$build/tools/uci/brackwell-uci"
[[ -x "$uci" ]] || { echo "build brackwell-uci first: $uci is missing" >&2; exit 1; }
[[ -x "$stockfish" ]] || { echo "stockfish not found at $stockfish (apt-get install stockfish)" >&2; exit 1; }

# "<nodes> <cpu seconds>" of a UCI program answering the given command lines. CPU time (user
# plus system) rather than the wall clock, because the machine may be shared.
run_timed() {
    local program=$1 commands=$2 out cpu
    out=$(mktemp)
    cpu=$( { TIMEFORMAT='%U %S'; time (printf '%b' "$commands" | "$program" >"$out" 2>/dev/null); } 2>&1)
    echo "$(sed -n 's/^Nodes searched: *//p' "$out") $(echo "$cpu" | awk '{print $1 + $2}')"
    rm -f "$out"
}

# "<nodes> <seconds>" of perft 6 from the start, less the program's start-up and shut-down.
time_perft() {
    local nodes total idle
    # No `quit` after `go perft`: ours stops a running perft on it; at the end of input both
    # programs finish the count first.
    read -r nodes total < <(run_timed "$1" 'position startpos\ngo perft 6\n')
    read -r idle < <(run_timed "$1" 'quit\n')
    echo "$nodes $(awk -v t="$total" -v i="$idle" 'BEGIN {print t - i}')"
}

report() {
    printf '%-10s %s nodes in %.3f s: %.1f M nodes/s\n' "$1" "$2" "$3" \
        "$(awk -v n="$2" -v s="$3" 'BEGIN {print n / s / 1000000}')"
}

read -r our_nodes our_time < <(time_perft "$uci")
read -r sf_nodes sf_time < <(time_perft "$stockfish")
report brackwell "$our_nodes" "$our_time"
report stockfish "$sf_nodes" "$sf_time"
printf 'ratio: %.2f of stockfish\n' "$(awk -v on="$our_nodes" -v ot="$our_time" \
    -v sn="$sf_nodes" -v st="$sf_time" 'BEGIN {print (on / ot) / (sn / st)}')"
