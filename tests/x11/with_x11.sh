#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# with_x11.sh [--wm openbox|xfwm4|fluxbox|icewm|twm|weston] WIDTHxHEIGHT COMMAND [ARGS...]
# Runs the command on a private X server of that screen size with a window manager, as a player's
# desktop would be, and ends them all afterwards. openbox, xfwm4, fluxbox, icewm, twm run on Xvfb;
# weston is a Wayland compositor drawn on Xvfb, whose own X window manager runs its Xwayland: the
# command gets Xwayland as its X server, and DOVAVU_POINTER_DISPLAY names the display where the
# pointer really is (Xvfb; under the others the same as DISPLAY). Every window manager runs with
# its stock settings, from a home folder of its own. Exits 77 (a skipped test) where Xvfb or the
# window manager (with what it needs to run: D-Bus for xfwm4, Xwayland for weston) is not
# installed, or Xvfb cannot start; a window manager that is there but does not start, or a
# missing tool of the tests' own (xdotool, xprop), is a failure.
set -u
wm=openbox
if [ "${1:-}" = --wm ]; then
    wm=$2
    shift 2
fi
size=$1
shift

# need STATUS TOOL...: each tool is installed, or the test ends with that status (77: skipped).
need() {
    local status=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            [ "$status" -eq 77 ] && echo -n "SKIPPED: "
            echo "$tool is not installed (tools/test.sh installs what the tests need)"
            exit "$status"
        fi
    done
}
case $wm in
    openbox | fluxbox | icewm | twm) manager=("$wm") ;;
    xfwm4) manager=(xfwm4 dbus-daemon) ;;
    weston) manager=(weston Xwayland) ;;
    *) echo "with_x11.sh: no such window manager: $wm" >&2 && exit 2 ;;
esac
need 77 Xvfb "${manager[@]}"
need 1 xdotool xprop

work=$(mktemp -d)
# Whatever the window manager reads and writes, it finds here, never in the user's home.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/../support/end_processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/limited.sh"
finish() {
    # The command's own children first, then the window manager, last the server.
    end_processes
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

# Waits up to 10 s for a check to pass while the process it waits for still runs.
ready() {
    local pid=$1
    shift
    for _ in $(seq 200); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    "$@"
}

# A window manager is at work once the root window names its check window and that window names
# itself: no stale property of a window manager that has gone.
wm_ready() {
    local id
    # twm names no check window; its icon manager is made once it manages the screen.
    [ "$wm" = twm ] && { limited xwininfo -root -tree | grep -q '"TWM Icon Manager"'; return; }
    id=$(limited xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$id" ] &&
        limited xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null |
        grep -q "window id # $id\$"
}

wm_failed() {
    echo "$wm did not start on ${DISPLAY:-its display}:" >&2
    cat "$work/wm.log" >&2
    exit 1
}

# The server picks a free display itself and writes its number once it is ready. Under weston it
# is only the screen weston draws its output on, and where the pointer and the keyboard are.
screen=$size
[ "$wm" = weston ] && screen="$((${size%x*} + 16))x$((${size#*x} + 16))"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/server.log" &
pids+=($!)
if ! ready "${pids[0]}" test -s "$work/display"; then
    echo "SKIPPED: Xvfb cannot start here:"
    cat "$work/server.log"
    exit 77
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
case $wm in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    fluxbox) fluxbox -rc "$work/fluxbox-init" >"$work/wm.log" 2>&1 & ;;
    icewm) ICEWM_PRIVCFG=$work/icewm icewm >"$work/wm.log" 2>&1 & ;;
    # twm's stock settings, but placing new windows itself instead of asking the pointer, and
    # moving the window itself, not an outline for which it holds the whole server.
    twm)
        { cat /etc/X11/twm/system.twmrc && printf 'RandomPlacement\nOpaqueMove\n'; } >"$work/twmrc"
        twm -f "$work/twmrc" >"$work/wm.log" 2>&1 &
        ;;
    xfwm4)
        # xfwm4 reads its settings over D-Bus: a session bus of its own, or it would start one
        # that outlives the test. No compositor (Xvfb has no GL) and no session manager.
        dbus-daemon --session --nofork --nosyslog --address="unix:dir=$work" \
            --print-address=4 4>"$work/bus" 2>"$work/bus.log" &
        pids+=($!)
        ready "${pids[-1]}" test -s "$work/bus" || {
            cat "$work/bus.log" >&2
            exit 1
        }
        DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus") NO_AT_BRIDGE=1 \
            xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 &
        ;;
    weston)
        # weston's output fills the Xvfb screen, drawn in software; its Xwayland starts with the
        # first X client and is named in weston's log.
        XDG_RUNTIME_DIR=$work/runtime
        export XDG_RUNTIME_DIR
        mkdir -m 700 "$XDG_RUNTIME_DIR"
        # The pointer starts outside weston's window, so that it enters it when it first moves
        # there: weston heeds the pointer only once it has entered.
        limited xdotool mousemove "$((${size%x*} + 8))" "$((${size#*x} + 8))"
        weston --backend=x11-backend.so --width="${size%x*}" --height="${size#*x}" --use-pixman \
            --xwayland --socket=wayland-test --idle-time=0 --no-config --log="$work/wm.log" \
            >/dev/null 2>&1 &
        ;;
esac
pids+=($!)
if [ "$wm" = weston ]; then
    display_named() { grep -q 'xserver listening on display' "$work/wm.log" 2>/dev/null; }
    ready "${pids[-1]}" display_named || wm_failed
    # The pointer stays on the screen weston is drawn on; every X client goes to Xwayland.
    export DOVAVU_POINTER_DISPLAY=$DISPLAY
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/wm.log" |
        head -n1)
else
    export DOVAVU_POINTER_DISPLAY=$DISPLAY
    XDG_RUNTIME_DIR=$work/runtime
    export XDG_RUNTIME_DIR
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
ready "${pids[-1]}" wm_ready || wm_failed

export QT_QPA_PLATFORM=xcb DOVAVU_WM=$wm
# In the background, so that a signal to this script still ends it, and it everything it began.
"$@" &
pids+=($!)
wait "${pids[-1]}"
status=$?
unset 'pids[-1]'
exit "$status"
