#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mutter_play.sh GAME SIM KEYS: the game played by keys under GNOME's compositor, headless on a
# 1280x800 monitor, the keys typed through the compositor's remote desktop by KEYS
# (remote_keys): Enter twice on the title window, level 1 walked, jumped, swung, thrust and won
# with p, the victory answered with Enter, then Alt+F4 on level 2. The game must end with status
# 0, its recording must give the level window's frame top as 0 (Wayland hides where a window
# is) and replay in the simulator to the game's own trace, line for line.
set -u
game=$1
sim=$2
keys=$3
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

source "$(dirname "${BASH_SOURCE[0]}")/mutter_session.sh"

recorded() {
    grep -Eq "^[0-9]+ $1\$" "$work/recording.txt"
}

(cd "$work" && exec "$game" --record "$work/recording.txt" --trace "$work/game.jsonl") \
    >"$work/game.out" 2>&1 &
game_pid=$!
pids+=("$game_pid")

# expect SECONDS WHAT COMMAND...: waits for the command while the game runs.
expect() {
    local seconds=$1 what=$2
    shift 2
    wait_for "$seconds" running_and "$@" ||
        fail "$what within $seconds s; the game said: $(tail -20 "$work/game.out")"
}
running_and() {
    "$@" && return 0
    kill -0 "$game_pid" 2>/dev/null && return 1
    wait "$game_pid"
    local status=$?
    forget "$game_pid"
    fail "the game ended early, with status $status: $(tail -20 "$work/game.out")"
}

# A first start on a loaded machine can take long (caches being built, many tests at once).
expect 120 "the title window did not get the keyboard" on_new_window ""
seen=$(focused_so_far)
# Enter presses the focused button: NEXT >>, then KILL BLIBS. The title window may have the
# keyboard before its buttons take keys; an Enter too early is lost, so it is given again.
for button in next kill; do
    for try in 1 2 3 4 5 6 7 8 9 10; do
        recorded "click $button" && break
        type_keys "press Return"
        wait_for 5 recorded "click $button" && break
        [ $try -lt 10 ] || fail "Enter on the title window did not press its button ($button)"
    done
done

expect 60 "level 1 did not get the keyboard" on_new_window "$seen"
seen=$(focused_so_far)
type_keys "down Right"
expect 30 "the right arrow did not reach level 1" recorded "down 39"
sleep 1  # the hero walks, and the key repeats
type_keys "up Right"
expect 30 "letting go of the right arrow did not reach level 1" recorded "up 39"
for letter in v c x p; do
    type_keys "press $letter"
    expect 30 "'$letter' did not reach level 1" recorded "press $letter"
    sleep 0.3
done

# 'p' wins the level: the victory message takes the keyboard, Enter answers it, and level 2
# opens with the keyboard.
expect 60 "the victory message did not get the keyboard" on_new_window "$seen"
seen=$(focused_so_far)
type_keys "press Return"
expect 60 "level 2 did not get the keyboard after the victory message" on_new_window "$seen"

type_keys "press Alt_L+F4"
wait_for 60 ended "$game_pid" || fail "the game did not end at Alt+F4 on level 2"
wait "$game_pid"
status=$?
forget "$game_pid"
[ $status -eq 0 ] || fail "the game ended with status $status: $(tail -20 "$work/game.out")"

# The remote desktop session ends with its input.
exec {to_keys}>&-
wait_for 30 ended "$keys_pid" || fail "remote_keys did not end with its input"
wait "$keys_pid"
keys_status=$?
forget "$keys_pid"
[ $keys_status -eq 0 ] || fail "remote_keys ended with status $keys_status: $(cat "$work/keys.err")"

tail -n1 "$work/recording.txt" | grep -Eq '^[0-9]+ quit$' ||
    fail "the recording does not end with its quit line: $(tail -n1 "$work/recording.txt")"
frames=$(grep -Ec '^[0-9]+ frame ' "$work/recording.txt")
[ "$frames" -gt 0 ] || fail "the recording has no frame line"
if grep -E '^[0-9]+ frame ' "$work/recording.txt" | grep -Ev '^[0-9]+ frame 0 '; then
    fail "a frame line above gives a top other than 0"
fi
grep -Fq '"event":"open","level":2' "$work/game.jsonl" || fail "the game's trace never opens level 2"

limited "$sim" "$work/recording.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
lines=$(wc -l <"$work/game.jsonl")
events=$(grep -vc '^#' "$work/recording.txt")
echo "recording: $events events ($frames frame lines, $(grep -c ' late ' "$work/recording.txt") late); trace: $lines lines"
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the simulator's replay of the recording differs from the game's trace"
fi
echo "the game and the simulator traced the same $lines lines"
