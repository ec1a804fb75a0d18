#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mutter_defeat.sh GAME SIM KEYS: under GNOME's compositor, headless on a 1280x800 monitor, keys
# typed through its remote desktop by KEYS (remote_keys). Level 1 is lost five times with the
# right arrow still held as the blib reaches the hero: each time the defeat box must get the
# keyboard and one Enter answer it, the arrow let go only afterwards. Then, with the hero
# walking in level 1 again, the compositor is stopped under the game: the game must end with
# status 1 and one line saying the display was lost, its trace whole up to there, its recording
# ending with its quit line and replaying in the simulator to that trace.
set -u
game=$1
sim=$2
keys=$3
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

source "$(dirname "${BASH_SOURCE[0]}")/mutter_session.sh"

not_on() {
    [ "$(focus)" != "$1" ]
}
# Whether the game's keyboard has left its window and entered another since the last key it was
# given, as its Wayland log says. The compositor names the window it focuses before it hands that
# window the keyboard: a key typed in between reaches the window only as one already held, never
# as a press, so a key is typed only once the keyboard has moved.
keyboard_moved() {
    awk '/wl_keyboard@[0-9]+\.key\(/ { state = 0 }
         /wl_keyboard@[0-9]+\.leave\(/ && state == 0 { state = 1 }
         /wl_keyboard@[0-9]+\.enter\([0-9]+, wl_surface@/ && state == 1 { state = 2 }
         END { exit state != 2 }' "$work/game.err"
}
recorded_times() {
    grep -Ec "^[0-9]+ $1\$" "$work/recording.txt"
}

(cd "$work" && WAYLAND_DEBUG=client exec "$game" --record "$work/recording.txt" \
    --trace "$work/game.jsonl") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
pids+=("$game_pid")
said() {
    grep -v '^\[' "$work/game.err" | tail -20
}

expect() {
    local seconds=$1 what=$2
    shift 2
    wait_for "$seconds" running_and "$@" || fail "$what within $seconds s; the game said: $(said)"
}
running_and() {
    "$@" && return 0
    kill -0 "$game_pid" 2>/dev/null && return 1
    wait "$game_pid"
    local status=$?
    forget "$game_pid"
    fail "the game ended early, with status $status: $(said)"
}

# Enter on the title window presses its focused button until the recording has the click: the
# title window may have the keyboard before its buttons take keys.
press_button() {
    local button=$1 before try
    before=$(recorded_times "click $button")
    for try in 1 2 3 4 5 6 7 8 9 10; do
        type_keys "press Return"
        wait_for 5 more_than "click $button" "$before" && return 0
    done
    fail "Enter on the title window did not press its button ($button)"
}
more_than() {
    [ "$(recorded_times "$1")" -gt "$2" ]
}

expect 120 "the title window did not get the keyboard" on_new_window ""
press_button next
defeats=0
for round in 1 2 3 4 5; do
    seen=$(focused_so_far)
    press_button kill
    expect 60 "level 1 did not get the keyboard (round $round)" on_new_window "$seen"
    expect 30 "level 1's keyboard did not come (round $round)" keyboard_moved
    seen=$(focused_so_far)
    downs=$(recorded_times "down 39")
    type_keys "down Right"
    expect 30 "the right arrow did not reach level 1" more_than "down 39" "$downs"
    # The blib meets the hero walking right about 3 s in; the arrow is still held.
    expect 60 "the defeat box did not get the keyboard with the arrow held (round $round)" \
        on_new_window "$seen"
    expect 30 "the defeat box's keyboard did not come (round $round)" keyboard_moved
    box=$(focus)
    type_keys "press Return"
    wait_for 10 not_on "$box" ||
        fail "one Enter did not answer the defeat box (round $round): $(focus) has the keyboard"
    expect 30 "the title window's keyboard did not come (round $round)" keyboard_moved
    type_keys "up Right"
    defeats=$((defeats + 1))
done
echo "$defeats defeats with the arrow held, each box answered by one Enter"

# Once more into level 1, walking, and the compositor goes.
seen=$(focused_so_far)
press_button kill
expect 60 "level 1 did not get the keyboard" on_new_window "$seen"
expect 30 "level 1's keyboard did not come" keyboard_moved
downs=$(recorded_times "down 39")
type_keys "down Right"
expect 30 "the right arrow did not reach level 1" more_than "down 39" "$downs"
sleep 1
kill "$compositor"
wait_for 30 ended "$game_pid" || fail "the game still runs 30 s after the compositor went"
wait "$game_pid"
status=$?
forget "$game_pid"
[ $status -eq 1 ] || fail "the game ended with status $status, not 1: $(said)"
own=$(grep -c '^dovavu' "$work/game.err")
[ "$own" -eq 1 ] || fail "the game said $own lines of its own, not one: $(said)"
grep -qx 'dovavu: the connection to the display (the Wayland compositor) was lost: the game ends here' \
    "$work/game.err" || fail "the game said: $(said)"

[ -s "$work/game.jsonl" ] || fail "the trace is empty"
[ "$(tail -c1 "$work/game.jsonl" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "the trace ends inside a line"
last=$(grep -v '^#' "$work/recording.txt" | tail -n1)
grep -Eq '^[0-9]+ quit$' <<<"$last" || fail "the recording ends with: $last"
messages=$(grep -c '"event":"message","text":"You died' "$work/game.jsonl")
[ "$messages" -eq 5 ] || fail "the trace has $messages defeats, not 5"

"$sim" "$work/recording.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
lines=$(wc -l <"$work/game.jsonl")
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the simulator's replay of the recording differs from the game's trace"
fi
echo "recording ends with: $last; the game and the simulator traced the same $lines lines"
