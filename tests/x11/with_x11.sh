#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# with_x11.sh WIDTHxHEIGHT COMMAND [ARGS...]
# Runs the command on a private X server of that screen size with a window manager, as a player's
# desktop would be, and ends both afterwards. Exits 77 (a skipped test) only where the X server
# cannot start; a missing window manager is a failure, because the tests need one.
set -u
size=$1
shift

if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (apt-get install xvfb openbox xdotool x11-utils)"
    exit 77
fi
for tool in openbox xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (apt-get install xvfb openbox xdotool x11-utils)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb=
wm=
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# The server picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "SKIPPED: Xvfb cannot start here:"
        cat "$work/xvfb.log"
        xvfb=
        exit 77
    fi
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "SKIPPED: Xvfb did not say which display it took within 5 s"
    cat "$work/xvfb.log"
    exit 77
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox with its stock settings; it is ready once it has claimed the root window.
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "openbox did not start on $DISPLAY:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@"
