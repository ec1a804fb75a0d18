#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# record_replay.sh GAME SIM: plays random keys into the real game under its own X server with
# --record and --trace, replays the recording in the simulator and requires the two traces to be
# the same, line for line. Exit 77 (skipped) where no X server can be started.
# DOVAVU_PLAY_SECONDS sets how long the keys go on (default 30); DOVAVU_KEEP names a folder to
# keep the recording and the traces in.
set -u
game=$1
sim=$2
seconds=${DOVAVU_PLAY_SECONDS:-30}

skip() {
    echo "SKIPPED: $*"
    exit 77
}
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install xvfb openbox xdotool)"
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    if [ -n "${DOVAVU_KEEP:-}" ]; then
        mkdir -p "$DOVAVU_KEEP" && cp "$work"/* "$DOVAVU_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A free display, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    kill -0 "${pids[0]}" 2>/dev/null || skip "Xvfb cannot start: $(tail -1 "$work/xvfb.log")"
    sleep 0.1
done
grep -q '^[0-9]' "$work/display" || skip "Xvfb gave no display"
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

fail() {
    echo "FAILED: $*"
    exit 1
}

# Starts the game and waits for its title window. A first start on a fresh machine (caches
# being built, fifteen tests at once) has been seen to show nothing for minutes: such a start
# is given up after 30 s, said, and tried once more, rather than hang the whole run.
start_game() {
    "$game" --record "$work/recording.txt" --trace "$work/game.jsonl" >"$work/game.out" 2>&1 &
    game_pid=$!
    timeout 30 xdotool search --sync --onlyvisible --name '^Dovavu!$' >/dev/null 2>&1
}
if ! start_game; then
    echo "the title window did not show within 30 s; the game said: $(cat "$work/game.out")"
    xwininfo -root -tree 2>&1 | head -20
    kill -9 $game_pid 2>/dev/null
    wait $game_pid 2>/dev/null
    start_game || fail "the title window did not show within 30 s, twice: $(cat "$work/game.out")"
fi

# Enter tells the story and starts level 1; now and then it answers a message box or starts
# again from the title window.
xdotool key Return
sleep 0.3
xdotool key Return
end=$((SECONDS + seconds))
RANDOM=${DOVAVU_SEED:-$$}
keys=(Left Right v c x Return)
while [ $SECONDS -lt $end ] && kill -0 $game_pid 2>/dev/null; do
    key=${keys[$((RANDOM % ${#keys[@]}))]}
    case $key in
        Left | Right)
            # Held long enough for the auto-repeat to start now and then.
            xdotool keydown $key
            sleep "0.$((RANDOM % 8))"
            xdotool keyup $key ;;
        Return) [ $((RANDOM % 2)) -eq 0 ] && xdotool key Return ;;
        *) xdotool key $key ;;
    esac
    sleep "0.0$((RANDOM % 10))"
done

# Close the game as a player does: a message box first, then the window.
for _ in 1 2 3 4 5; do
    kill -0 $game_pid 2>/dev/null || break
    xdotool key Return
    sleep 0.5
    xdotool key alt+F4
    sleep 1
done
if kill -0 $game_pid 2>/dev/null; then
    kill $game_pid
    fail "the game did not end when its window was closed"
fi
wait $game_pid
status=$?
[ $status -eq 0 ] || fail "the game ended with status $status: $(cat "$work/game.out")"

"$sim" "$work/recording.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
lines=$(wc -l <"$work/game.jsonl")
events=$(grep -vc '^#' "$work/recording.txt")
late=$(grep -c ' late ' "$work/recording.txt")
frames=$(grep -c ' frame ' "$work/recording.txt")
echo "recording: $events events ($late late, $frames frame); trace: $lines lines"
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the simulator's replay of the recording differs from the game's trace"
fi
[ "$lines" -gt 100 ] || fail "the game traced only $lines lines: the keys did not reach a level"
echo "the game and the simulator traced the same $lines lines"
