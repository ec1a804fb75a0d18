#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What walking costs the game and its X server together, against the partial-repaint baseline
# (bench/baseline_window.cpp) and its X server, with the X server's shared-memory images (MIT-SHM)
# and without. Not a test: it prints figures.
#
#   bench/measure_xserver.sh [BUILD_DIR] [GAME]
#
# BUILD_DIR (default build-rel) holds bin/dovavu and bin/baseline_window; GAME (default
# BUILD_DIR/bin/dovavu) may be another build of the game. Each is run with QT_XCB_NO_MITSHM=1
# (plain images) and with it unset (Qt's default, MIT-SHM where the server offers it).
#
# Each program walks level 1 (or moves its pictures) for 10 s under its own Xvfb and openbox;
# the CPU seconds of the program and of the Xvfb serving it (utime + stime from /proc/PID/stat)
# are summed. ROUNDS (default 3) rounds, the programs in turns; the median of each is printed. A
# game run that is not in level 1 from start to end (a defeat) is left out.
# Needs Xvfb, openbox, xdotool, xdpyinfo.
set -euo pipefail

build=${1:-build-rel}
game=${2:-$build/bin/dovavu}
baseline=$build/bin/baseline_window
seconds=10
rounds=${ROUNDS:-3}
bench=measure_xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
needs Xvfb openbox xdotool xdpyinfo
for program in "$game" "$baseline"; do
    [[ -x $program ]] || { echo "measure_xserver.sh: no program $program" >&2; exit 2; }
done


# Level 1 for the given time: right and left in turns of 500 ms, "c", "x" or "v" every second.
play() {
    local end=$((SECONDS + $1)) k=0 keys=(c x v)
    while ((SECONDS < end)); do
        xdotool keydown Right sleep 0.5 keyup Right
        xdotool keydown Left sleep 0.5 keyup Left key "${keys[k % 3]}"
        k=$((k + 1))
    done
}

# measure game|baseline SHM(on|off) PROGRAM: one run; prints "program-CPU server-CPU" in seconds.
measure() {
    local kind=$1 shm=$2 program=$3 pid c0 x0 c1 x1 player= walking=yes
    start_x 141 190
    if [[ $shm == off ]]; then
        export QT_XCB_NO_MITSHM=1
    else
        unset QT_XCB_NO_MITSHM
    fi
    "$program" >"$work/log" 2>&1 &
    pid=$!
    pids+=("$pid")
    if [[ $kind == game ]]; then
        xdotool search --sync --name '^Dovavu!$' >/dev/null
        sleep 0.5
        xdotool key Return
        sleep 0.3
        xdotool key Return
        sleep 0.7
        # The level window's title is a blank.
        timeout 5 xdotool search --sync --name '^ $' >/dev/null || walking=no
        play $((seconds + 2)) &
        player=$!
        sleep 0.5
    else
        sleep 1.5
    fi
    c0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$xvfb_pid")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$xvfb_pid")
    if [[ $kind == game ]] && ! xdotool search --name '^ $' >/dev/null; then
        walking=no  # a defeat took the game back to its title window
    fi
    [[ -n $player ]] && { wait "$player" || true; }
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset QT_XCB_NO_MITSHM
    stop_x
    awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v hz="$(getconf CLK_TCK)" -v w=$walking \
        'BEGIN { printf "%.2f %.2f %s\n", c / hz, x / hz, w }'
}

start_x 141 190
extensions=$(xdpyinfo -queryExtensions)
if grep -q 'MIT-SHM' <<<"$extensions"; then
    echo "Xvfb offers MIT-SHM"
else
    echo "Xvfb does not offer MIT-SHM: the runs with it on fall back to plain images"
fi
stop_x

runs=("game off $game" "game on $game" "baseline off $baseline" "baseline on $baseline")
for round in $(seq "$rounds"); do
    for run in "${runs[@]}"; do
        read -r kind shm program <<<"$run"
        read -r program_cpu server_cpu walking <<<"$(measure "$kind" "$shm" "$program")"
        if [[ $walking == no ]]; then
            echo "round $round: $kind, MIT-SHM $shm: not in level 1 throughout, left out"
            continue
        fi
        echo "$kind $shm $program_cpu $server_cpu" >>"$work/figures"
        echo "round $round: $kind, MIT-SHM $shm: program $program_cpu s, X server $server_cpu s"
    done
done

echo "== median CPU seconds over ${seconds} s of walking, $rounds rounds =="
printf '%-10s %-8s %9s %9s %9s\n' "" MIT-SHM program "X server" together
for run in "${runs[@]}"; do
    read -r kind shm _ <<<"$run"
    awk -v k="$kind" -v s="$shm" '$1 == k && $2 == s { p[++n] = $3; x[n] = $4; t[n] = $3 + $4 }
        function median(a, n,   i, j, v) {
            for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END { printf "%-10s %-8s %9.2f %9.2f %9.2f\n", k, s, median(p, n), median(x, n), median(t, n) }' \
        "$work/figures"
done
