#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# closing_test.sh GAME: under with_x11.sh, every way a window of the game can go away ends it
# with status 0 and nothing left on the screen: the frame's close button, Alt+F4, the window
# manager's close request while a message box is open, and a window destroyed by another program.
set -u
game=$(realpath "$1")
failures=0
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/limited.sh"

# The newest visible window with exactly this caption.
window() {
    limited xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1
}

# Waits up to 30 s (a start under heavy load is slow) for a window of this caption to show.
wait_window() {
    local id end=$((SECONDS + 30))
    while [ $SECONDS -lt $end ]; do
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        id=$(window "$1")
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Waits up to 20 s for the window to have the keyboard, asking for it once.
wait_active() {
    local end=$((SECONDS + 20))
    limited xdotool windowactivate "$1" 2>/dev/null
    while [ "$(limited xdotool getactivewindow 2>/dev/null)" != "$1" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ $SECONDS -ge $end ]; then
            return 1
        fi
        sleep 0.05
    done
}

# The frame's close button: openbox's stock theme puts it at the right end of the title bar.
click_close() {
    local x y w
    x=$(limited xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(limited xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(limited xwininfo -id "$1" | sed -n 's/.*Width: *//p')
    limited xdotool mousemove $((x + w - 11)) $((y - 10)) click 1
}

start_game() {
    (cd "$work" && exec "$game") >"$work/out" 2>&1 &
    pid=$!
    title=$(wait_window 'Dovavu!') || return 1
}

# Enter twice on the title window: level 1 is open and has the keyboard.
to_level() {
    wait_active "$title" || return 1
    limited xdotool key Return
    sleep 0.2
    limited xdotool key Return
    level=$(wait_window ' ') || return 1
    wait_active "$level"
}

# "p" on level 1: its victory message is open.
to_message_box() {
    to_level || return 1
    limited xdotool key p
    local end=$((SECONDS + 20))
    while [ $SECONDS -lt $end ]; do
        box=$(window 'Dovavu!')
        [ -n "$box" ] && [ "$box" != "$title" ] && return 0
        sleep 0.05
    done
    return 1
}

# The game must end within 20 s, with status 0 and no window of its own left.
expect_end() {
    local name=$1 status end=$((SECONDS + 20))
    while [ $SECONDS -lt $end ]; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: $name: the game still runs"
        kill "$pid"
        wait "$pid" 2>/dev/null
        failures=$((failures + 1))
    else
        wait "$pid"
        status=$?
        if [ "$status" -eq 0 ]; then
            echo "PASS: $name: status 0"
        else
            echo "FAIL: $name: status $status"
            cat "$work/out"
            failures=$((failures + 1))
        fi
    fi
    pid=
    if [ -n "$(window 'Dovavu!')$(window ' ')" ]; then
        echo "FAIL: $name: a window of the game is still shown"
        failures=$((failures + 1))
    fi
}

run() {
    local name=$1
    shift
    if ! "$@"; then
        echo "FAIL: $name: could not get the game there"
        cat "$work/out"
        failures=$((failures + 1))
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
        pid=
        return
    fi
    expect_end "$name"
}

title_close_button() { start_game && click_close "$title"; }
title_destroyed() { start_game && limited xdotool windowclose "$title"; }
level_alt_f4() { start_game && to_level && limited xdotool key alt+F4; }
level_destroyed() { start_game && to_level && limited xdotool windowclose "$level"; }
close_button_while_box_open() { start_game && to_message_box && click_close "$level"; }
close_request_while_box_open() { start_game && to_message_box && limited wmctrl -i -c "$level"; }
destroyed_while_box_open() { start_game && to_message_box && limited xdotool windowclose "$level"; }

run "title window's close button" title_close_button
run "title window destroyed by another program" title_destroyed
run "Alt+F4 on a level window" level_alt_f4
run "level window destroyed by another program" level_destroyed
run "level window's close button while a message box is open" close_button_while_box_open
run "close request to a level window while a message box is open" close_request_while_box_open
run "level window destroyed while a message box is open" destroyed_while_box_open

[ "$failures" -eq 0 ]
