#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lost_display.sh GAME SIM: under with_x11.sh, the game's connection to the X server is cut
# during play (xdotool windowkill on the level window, which kills the whole client) while the
# hero walks. The game must end with status 1 and one line saying the display was lost; its
# trace must hold every line up to then, and its recording end with its quit line and replay in
# the simulator to that trace. DOVAVU_KEEP names a folder to keep the files in.
set -u
game=$(realpath "$1")
sim=$(realpath "$2")

work=$(mktemp -d)
game_pid=
cleanup() {
    if [ -n "$game_pid" ]; then
        kill "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
    fi
    if [ -n "${DOVAVU_KEEP:-}" ]; then
        mkdir -p "$DOVAVU_KEEP" && cp "$work"/* "$DOVAVU_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../support/limited.sh"

# Runs the check every 50 ms until it passes, for up to the given seconds; false at once when
# the game has gone.
poll() {
    local end=$((SECONDS + $1))
    shift
    while ! "$@"; do
        kill -0 "$game_pid" 2>/dev/null || return 1
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}
found() {
    hit=$(limited xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1)
    [ -n "$hit" ]
}
active() {
    [ "$(limited xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Qt's notes about a missing runtime folder would be lines on standard error too.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
(cd "$work" && exec "$game" --record recording.txt --trace game.jsonl) \
    >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
poll 60 found 'Dovavu!' || fail "the title window did not show: $(cat "$work/game.err")"
title=$hit
limited xdotool windowactivate "$title" 2>/dev/null
poll 20 active "$title" || fail "the title window did not get the keyboard"
limited xdotool key Return
sleep 0.2
limited xdotool key Return
poll 30 found ' ' || fail "level 1 did not open: $(cat "$work/game.err")"
level=$hit
poll 20 active "$level" || fail "level 1 did not get the keyboard"

# The hero walks and jumps, so that frame ticks and keys are in flight when the client goes.
limited xdotool keydown Right
sleep 0.6
limited xdotool key v
sleep 0.4
limited xdotool windowkill "$level"
limited xdotool keyup Right

end=$((SECONDS + 20))
while kill -0 "$game_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
    sleep 0.05
done
kill -0 "$game_pid" 2>/dev/null && fail "the game still runs 20 s after its client was killed"
wait "$game_pid"
status=$?
game_pid=
[ $status -eq 1 ] || fail "the game ended with status $status, not 1: $(cat "$work/game.err")"

said=$(wc -l <"$work/game.err")
[ "$said" -eq 1 ] || fail "the game said $said lines, not one: $(cat "$work/game.err")"
grep -qx 'dovavu: the connection to the display (the X server) was lost: the game ends here' \
    "$work/game.err" || fail "the game said: $(cat "$work/game.err")"

[ -s "$work/game.jsonl" ] || fail "the trace is empty"
[ "$(tail -c1 "$work/game.jsonl" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "the trace ends inside a line"
grep -q '"level":1,"tick"' "$work/game.jsonl" || fail "the trace has no frame tick of level 1"
last=$(grep -v '^#' "$work/recording.txt" | tail -n1)
grep -Eq '^[0-9]+ quit$' <<<"$last" || fail "the recording ends with: $last"

limited "$sim" "$work/recording.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
lines=$(wc -l <"$work/game.jsonl")
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the simulator's replay of the recording differs from the game's trace"
fi
echo "recording ends with: $last; the game and the simulator traced the same $lines lines"
