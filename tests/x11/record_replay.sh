#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# record_replay.sh GAME SIM [PLAY]: under with_x11.sh, plays the real game with --record and
# --trace, replays the recording in the simulator and requires the two traces to be the same,
# line for line. The plays:
#   random        random keys for DOVAVU_PLAY_SECONDS (default 30), then the windows closed
#   victory-box   level 1 won with "p" and its window closed while the victory box is open: the
#                 recording ends with "quit message", the replay inside that box
#   box-unmapped  level 1 won with "p" and the victory box unmapped by another program: that
#                 counts as its OK, level 2 opens and is closed with Alt+F4
#   box-destroyed the same with the victory box destroyed by another program
#   sigterm       level 1 walked and jumped in, the game ended by SIGTERM meanwhile
#   minimised     level 1 minimised for 2 s and brought back: its clock goes on only while shown
# Each ends the game with status 0. DOVAVU_KEEP names a folder to keep the recording and the
# traces in.
set -u
game=$(realpath "$1")
sim=$(realpath "$2")
play=${3:-random}
seconds=${DOVAVU_PLAY_SECONDS:-30}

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
source "$(dirname "${BASH_SOURCE[0]}")/../support/limited.sh"

fail() {
    echo "FAILED: $play: $*"
    exit 1
}

# Runs the check again every 50 ms until it passes, for up to the given seconds; fails at once
# when the game has gone.
poll() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    while ! "$@"; do
        kill -0 "$game_pid" 2>/dev/null || return 1
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}

# The newest visible window with exactly this caption.
window() {
    limited xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1
}
found() {
    hit=$(window "$1")
    [ -n "$hit" ]
}
active() {
    [ "$(limited xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Starts the game in an empty folder (so it takes the build tree's pictures) and waits for its
# title window to have the keyboard. A first start on a fresh machine (caches being built, many
# tests at once) has been seen to show nothing for minutes: such a start is given up after 30 s,
# said, and tried once more, rather than hang the whole run.
launch() {
    (cd "$work" && exec "$game" --record recording.txt --trace game.jsonl) >"$work/game.out" 2>&1 &
    game_pid=$!
    poll 30 found 'Dovavu!'
}
start_game() {
    if ! launch; then
        echo "the title window did not show within 30 s; the game said: $(cat "$work/game.out")"
        kill -9 "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
        launch || fail "the title window did not show within 30 s, twice: $(cat "$work/game.out")"
    fi
    title=$hit
    limited xdotool windowactivate "$title" 2>/dev/null
    poll 20 active "$title" || fail "the title window did not get the keyboard"
}

# Enter tells the story, Enter again starts level 1, which then has the keyboard.
to_level() {
    limited xdotool key Return
    sleep 0.2
    limited xdotool key Return
    poll 30 found ' ' || fail "level 1 did not open: $(cat "$work/game.out")"
    level=$hit
    poll 20 active "$level" || fail "level 1 did not get the keyboard"
    level_shown=$(date +%s%N)
}

# The game must end by itself within 20 s, with status 0.
expect_end() {
    local status
    poll 20 false
    if kill -0 "$game_pid" 2>/dev/null; then
        fail "the game still runs"
    fi
    wait "$game_pid"
    status=$?
    game_pid=
    [ $status -eq 0 ] || fail "the game ended with status $status: $(cat "$work/game.out")"
}

last_event() {
    grep -v '^#' "$work/recording.txt" | tail -n1
}

play_random() {
    to_level
    local end=$((SECONDS + seconds)) key
    RANDOM=${DOVAVU_SEED:-$$}
    local keys=(Left Right v c x Return)
    # Now and then Enter answers a message box or starts again from the title window.
    while [ $SECONDS -lt $end ] && kill -0 "$game_pid" 2>/dev/null; do
        key=${keys[$((RANDOM % ${#keys[@]}))]}
        case $key in
            Left | Right)
                # Held long enough for the auto-repeat to start now and then.
                limited xdotool keydown "$key"
                sleep "0.$((RANDOM % 8))"
                limited xdotool keyup "$key" ;;
            Return) [ $((RANDOM % 2)) -eq 0 ] && limited xdotool key Return ;;
            *) limited xdotool key "$key" ;;
        esac
        sleep "0.0$((RANDOM % 10))"
    done
    # Closed as a player does: a message box first, then the window.
    for _ in 1 2 3 4 5; do
        kill -0 "$game_pid" 2>/dev/null || break
        limited xdotool key Return
        sleep 0.5
        limited xdotool key alt+F4
        sleep 1
    done
    expect_end
    last_event | grep -Eq '^[0-9]+ quit$' || fail "the recording ends with: $(last_event)"
}

# "p" on level 1: its victory box is open, and is $box.
to_victory_box() {
    to_level
    sleep 0.5
    limited xdotool key p
    box_open() { found 'Dovavu!' && [ "$hit" != "$title" ]; }
    poll 30 box_open || fail "no victory box opened"
    box=$hit
}

play_victory_box() {
    to_victory_box
    # The window manager's close request to the level window under the box.
    limited wmctrl -i -c "$level"
    expect_end
    last_event | grep -Eq '^[0-9]+ quit message$' || fail "the recording ends with: $(last_event)"
    grep -q '"event":"message","text":"You have won this battle' "$work/game.jsonl" ||
        fail "the game traced no victory message"
}

# The box taken away by another program (xdotool windowunmap or windowclose): level 2 opens as
# after an OK, with the keyboard.
play_box_gone() {
    to_victory_box
    limited xdotool "$1" "$box"
    level2() { found ' ' && [ "$hit" != "$level" ] && active "$hit"; }
    poll 30 level2 || fail "level 2 did not open with the keyboard after the box went"
    limited xdotool key alt+F4
    expect_end
    last_event | grep -Eq '^[0-9]+ quit$' || fail "the recording ends with: $(last_event)"
    grep -q '"event":"open","level":2' "$work/game.jsonl" || fail "the game traced no level 2"
}

play_sigterm() {
    to_level
    limited xdotool keydown Right
    sleep 0.7
    limited xdotool key v
    sleep 0.5
    kill -TERM "$game_pid"
    limited xdotool keyup Right
    expect_end
    last_event | grep -Eq '^[0-9]+ quit$' || fail "the recording ends with: $(last_event)"
}

# Milliseconds since a time taken with date +%s%N.
ms_since() {
    echo $((($(date +%s%N) - $1) / 1000000))
}

play_minimised() {
    to_level
    sleep 1
    local shown hidden_at
    limited xdotool windowminimize --sync "$level"
    shown=$(ms_since "$level_shown")
    hidden_at=$(date +%s%N)
    sleep 2
    limited xdotool windowactivate --sync "$level" 2>/dev/null
    poll 20 active "$level" || fail "level 1 did not come back"
    local back_at hidden
    back_at=$(date +%s%N)
    hidden=$((($(date +%s%N) - hidden_at) / 1000000))
    sleep 1
    shown=$((shown + $(ms_since "$back_at")))
    limited xdotool key alt+F4
    expect_end
    # Every frame tick moves the level's clock on by 10 ms.
    local ticks
    ticks=$(grep -c '"level":1,"tick"' "$work/game.jsonl")
    echo "level 1 shown for ${shown} ms, minimised for ${hidden} ms: $ticks frame ticks"
    # What a clock going on behind the minimised window would add is 2 s; a second of it is
    # far beyond what finding the windows adds to the time measured here.
    [ $((ticks * 10)) -le $((shown + 1000)) ] ||
        fail "$ticks frame ticks ($((ticks * 10)) ms) in $shown ms shown"
    [ $((ticks * 10)) -ge 1000 ] || fail "only $ticks frame ticks: the level hardly ran"
}

start_game
case $play in
    random) play_random ;;
    victory-box) play_victory_box ;;
    box-unmapped) play_box_gone windowunmap ;;
    box-destroyed) play_box_gone windowclose ;;
    sigterm) play_sigterm ;;
    minimised) play_minimised ;;
    *) fail "no such play" ;;
esac

limited "$sim" "$work/recording.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
lines=$(wc -l <"$work/game.jsonl")
events=$(grep -vc '^#' "$work/recording.txt")
late=$(grep -c ' late ' "$work/recording.txt")
frames=$(grep -c ' frame ' "$work/recording.txt")
echo "recording: $events events ($late late, $frames frame), ending: $(last_event); trace: $lines lines"
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the simulator's replay of the recording differs from the game's trace"
fi
if [ "$play" = random ] && [ "$lines" -le 100 ]; then
    fail "the game traced only $lines lines: the keys did not reach a level"
fi
echo "the game and the simulator traced the same $lines lines"
