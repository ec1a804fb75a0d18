# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the Wayland tests: a private runtime folder, a compositor of the test's own on a
# socket there, every process the test starts ended when it ends, however it ends, and every
# program it runs to its end limited in time (limited). A test is skipped (exit 77) where its
# compositor (or the D-Bus it runs on) is not installed or cannot start.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
chmod 700 "$work"
pids=()

skip() {
    echo "SKIPPED: $*"
    exit 77
}

fail() {
    echo "FAILED: $*"
    exit 1
}

# Ends what the test started, newest first, and keeps the files where DOVAVU_KEEP says.
source "$(dirname "${BASH_SOURCE[0]}")/../support/end_processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/limited.sh"
finish() {
    end_processes
    if [ -n "${DOVAVU_KEEP:-}" ]; then
        mkdir -p "$DOVAVU_KEEP" && cp -r "$work"/. "$DOVAVU_KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# forget PID: a process the test has waited for, never to be signalled again.
forget() {
    local kept=() pid
    for pid in "${pids[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    pids=("${kept[@]}")
}

# wait_for SECONDS COMMAND...: true as soon as the command is, false once the time is up. Polled,
# so a loaded machine only takes longer.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt "$end" ] || return 1
        sleep 0.05
    done
}

ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Nothing of the player's own desktop: no X server to fall back to, no session's sockets.
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=wayland
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_WAYLAND_SHELL_INTEGRATION

# Under the sanitizers: the Wayland client libraries keep a few allocations until the process
# ends, as Qt does. Mesa's renderer, which Qt loads for the windows, leaks one and is unloaded
# before the leaks are reported: only a full stack, taken at every allocation, shows who made it.
suppressions=$work/lsan.supp
given=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
cat "$here/../lsan.supp" "$here/lsan.supp" >"$suppressions"
if [ -r "$given" ] && ! [ "$given" -ef "$here/../lsan.supp" ]; then
    cat "$given" >>"$suppressions"
fi
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# installed TOOL...: each is installed, or the test is skipped.
installed() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (tools/test.sh installs it)"
    done
}

# start_compositor WHICH SOCKET LOG COMMAND...: starts the compositor WHICH by COMMAND, waits
# for its socket in the runtime folder and exports WAYLAND_DISPLAY. A compositor that is not
# installed, ends, or makes no socket within a minute, cannot start here: the test is skipped,
# with what it said.
start_compositor() {
    local which=$1 socket=$2 log=$3
    shift 3
    installed "$which"
    "$@" >"$log" 2>&1 &
    compositor=$!
    pids+=("$compositor")
    wait_for 60 socket_up "$which" "$socket" "$log" ||
        skip "$which made no Wayland socket within 60 s; it said: $(tail -5 "$log")"
    export WAYLAND_DISPLAY=$socket
}

socket_up() {
    [ -S "$XDG_RUNTIME_DIR/$2" ] && return 0
    kill -0 "$compositor" 2>/dev/null || skip "$1 cannot start here; it said: $(tail -5 "$3")"
    return 1
}
