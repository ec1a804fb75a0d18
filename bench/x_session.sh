# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the measuring scripts that run the real game on an X server of their own: what each
# needs installed, a work folder and the processes ended with it, an Xvfb with openbox on a free
# display, and a process's CPU time. The sourcing script sets 'bench' to its own name first.

# needs TOOL...: every one installed, or the script stops saying which is missing.
needs() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || { echo "$bench: $tool is not installed" >&2; exit 2; }
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_x FIRST LAST: Xvfb and openbox on a display numbered FIRST to LAST that nobody uses (two
# scripts measuring at once take different ranges); sets DISPLAY, xvfb_pid and wm_pid.
start_x() {
    local n
    DISPLAY=
    for n in $(seq "$1" "$2"); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
            DISPLAY=:$n
            break
        fi
    done
    [[ -n $DISPLAY ]] || { echo "$bench: no free display" >&2; exit 2; }
    export DISPLAY
    unset QT_QPA_PLATFORM
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break
        sleep 0.1
    done
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    sleep 1
}

stop_x() {
    kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
    wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
}

# utime + stime in clock ticks; the fields after the command name, which may hold spaces.
cpu_ticks() {
    local rest
    rest=$(sed 's/^.*) //' "/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"$rest"
}
