#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the Release game as a player runs it, beside a plain Qt program, under its own Xvfb
# and openbox on a free display. Not a test: it prints figures.
#
#   bench/measure_play.sh [BUILD_DIR] [GAME]
#
# BUILD_DIR (default build-rel) holds bin/dovavu and bin/baseline_window; GAME (default
# BUILD_DIR/bin/dovavu) may be another build of the game to compare. It reports, over 10 s of
# level 1 walking back and forth with a swing, a thrust or a jump every second:
#   - CPU time of the game and of baseline_window (utime + stime from /proc/PID/stat);
#   - context switches per tick (100 ticks a second), all threads and the main thread alone;
#   - paint times the game logs with DOVAVU_PAINT_TIMES (builds that have it);
#   - picture files opened, under strace;
# and the time from exec to the title window painted against an empty Qt window
# and one with a single label (DOVAVU_EXIT_AFTER_FIRST_PAINT; builds that have it). Set
# STARTUP_ONLY=1 to measure only the start. Needs Xvfb, openbox, xdotool, strace.
set -euo pipefail

build=${1:-build-rel}
game=${2:-$build/bin/dovavu}
baseline=$build/bin/baseline_window
seconds=10
runs=${STARTUP_RUNS:-20}
bench=measure_play.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
needs Xvfb openbox xdotool strace
for program in "$game" "$baseline"; do
    [[ -x $program ]] || { echo "measure_play.sh: no program $program" >&2; exit 2; }
done

start_x 91 140

# Voluntary and involuntary context switches: of every thread, then of the main thread.
switches_all() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'
}
switches_main() {
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }' "/proc/$1/status"
}

# Level 1 for the given time: right and left in turns of 500 ms, "c", "x" or "v" every second.
play() {
    local end=$((SECONDS + $1)) k=0 keys=(c x v)
    while ((SECONDS < end)); do
        xdotool keydown Right sleep 0.5 keyup Right
        xdotool keydown Left sleep 0.5 keyup Left key "${keys[k % 3]}"
        k=$((k + 1))
    done
}

# Starts the game through the title window into level 1; prints nothing, sets game_pid.
start_level1() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    game_pid=$!
    pids+=("$game_pid")
    xdotool search --sync --name '^Dovavu!$' >/dev/null
    sleep 0.5
    xdotool key Return
    sleep 0.3
    xdotool key Return
    sleep 0.7
}

# Samples a process over the measured seconds: CPU seconds, switches per tick (all, main).
sample() {
    local pid=$1 c0 s0 m0 c1 s1 m1 hz
    hz=$(getconf CLK_TCK)
    c0=$(cpu_ticks "$pid") s0=$(switches_all "$pid") m0=$(switches_main "$pid")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid") s1=$(switches_all "$pid") m1=$(switches_main "$pid")
    awk -v c=$((c1 - c0)) -v hz="$hz" -v s=$((s1 - s0)) -v m=$((m1 - m0)) -v t=$((seconds * 100)) \
        'BEGIN { printf "%.2f %.2f %.2f\n", c / hz, s / t, m / t }'
}

if [[ -z ${STARTUP_ONLY:-} ]]; then
echo "== ${seconds} s of level 1 walking (game: $game) =="
start_level1 "$work/game.log" env DOVAVU_PAINT_TIMES=1 "$game"
play $((seconds + 2)) &
player=$!
sleep 0.5
read -r game_cpu game_sw game_main <<<"$(sample "$game_pid")"
wait "$player" || true
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
grep -q '^paint times' "$work/game.log" && grep '^paint times' "$work/game.log"
grep -i 'died\|error' "$work/game.log" || true

"$baseline" &
base_pid=$!
pids+=("$base_pid")
sleep 1.5
read -r base_cpu base_sw base_main <<<"$(sample "$base_pid")"
kill "$base_pid" 2>/dev/null || true
wait "$base_pid" 2>/dev/null || true

printf '%-16s %8s %10s %12s\n' "" "CPU s" "sw/tick" "main sw/tick"
printf '%-16s %8s %10s %12s\n' game "$game_cpu" "$game_sw" "$game_main"
printf '%-16s %8s %10s %12s\n' baseline "$base_cpu" "$base_sw" "$base_main"
awk -v g="$game_cpu" -v b="$base_cpu" 'BEGIN { printf "game CPU / baseline CPU: %.2f\n", g / b }'

echo "== picture files opened over ${seconds} s of play (strace) =="
start_level1 "$work/strace.log" strace -f -e trace=openat -o "$work/openat" "$game"
play "$seconds"
# strace lets its program run on when it is told to stop: end the game itself.
kill "$(pgrep -P "$game_pid")" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
grep -o '[^/"]*\.bmp"' "$work/openat" | sort | uniq -c | sed 's/"$//' || echo "none"
echo "total .bmp opens: $(grep -c '\.bmp"' "$work/openat" || true)"

fi

echo "== exec to title window painted, median of $runs runs =="
startup() {
    local times=() t0 t1
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        DOVAVU_EXIT_AFTER_FIRST_PAINT=1 timeout 10 "$@" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'
}
game_ms=$(startup "$game")
empty_ms=$(startup "$baseline" --empty)
text_ms=$(startup "$baseline" --text)
echo "game title window: $game_ms ms; empty Qt window: $empty_ms ms;" \
    "empty Qt window with one label: $text_ms ms"
awk -v g="$game_ms" -v e="$empty_ms" 'BEGIN { printf "ratio: %.2f\n", g / e }'
