# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the tests under GNOME's compositor, after session.sh: a session bus of the test's
# own, mutter headless on a 1280x800 monitor with its focus log, and one remote desktop session
# that types keys (KEYS, remote_keys: type_keys), with what the focus log tells of the windows.
# Skips the test where mutter or dbus-daemon is not installed or cannot start.

installed mutter dbus-daemon

# A session bus of the test's own: the remote desktop lives on it, and dies with it.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
bus=$!
pids+=("$bus")
bus_up() {
    [ -s "$work/bus" ] && return 0
    kill -0 "$bus" 2>/dev/null || skip "dbus-daemon cannot start here: $(cat "$work/dbus.log")"
    return 1
}
wait_for 30 bus_up || skip "dbus-daemon gave no address within 30 s: $(cat "$work/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")

# Stock settings held in memory, nothing of the player's; the focus log says which window has
# the keyboard, which no Wayland client may ask.
start_compositor mutter dovavu-test "$work/mutter.log" env GSETTINGS_BACKEND=memory MUTTER_DEBUG=focus \
    HOME="$work" mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 \
    --wayland-display dovavu-test

# One remote desktop session for the whole play: it lasts as long as its D-Bus connection.
mkfifo "$work/keys.in" "$work/keys.out"
"$keys" <"$work/keys.in" >"$work/keys.out" 2>"$work/keys.err" &
keys_pid=$!
pids+=("$keys_pid")
exec {to_keys}<>"$work/keys.in" {from_keys}<>"$work/keys.out"
answer=
read -r -t 90 answer <&"$from_keys"
[ "$answer" = ready ] || fail "no remote desktop session: $(cat "$work/keys.err")"

type_keys() {
    local command answer=
    for command; do
        echo "$command" >&"$to_keys"
        read -r -t 30 answer <&"$from_keys"
        [ "$answer" = ok ] || fail "the compositor did not take '$command': $(cat "$work/keys.err")"
    done
}

# The window the compositor gives the keyboard, as its log names it (W0, W1, ...).
focus() {
    grep -o 'Focus --> [[:alnum:]]*' "$work/mutter.log" | tail -n1 | cut -d' ' -f3
}
focused_so_far() {
    grep -o 'Focus --> W[0-9]*' "$work/mutter.log" | cut -d' ' -f3 | sort -u
}
# The keyboard is on a window that had not had it by the time of SEEN.
on_new_window() {
    local now
    now=$(focus)
    [[ $now == W* ]] && ! grep -qx "$now" <<<"$1"
}
