#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the Release game's controller input under its own Xvfb and openbox on a free display,
# with a virtual controller preloaded into it (bench/virtual_pad_preload.cpp). Not a test: it
# prints figures.
#
#   bench/measure_gamepad.sh [BUILD_DIR] [OTHER_GAME]
#
# BUILD_DIR (default build-rel) holds bin/dovavu, bin/dovavu-sim and
# bench/libvirtual_pad_preload.so. It reports:
#   - context switches a second, all threads, of the game idle on its title window for 10 s,
#     without a controller and with one plugged in (and of OTHER_GAME without, if given);
#   - with OTHER_GAME, the time from exec to the title window painted of both, a run of each in
#     turn (STARTUP_RUNS, default 60, of each), as medians: SDL is started after that paint;
#   - a play with the controller (A twice on the title window, the d-pad and the stick, a jump,
#     a swing, a thrust, Back for the key and A for the box): the time from each press to its
#     line in the recording, the recording, and whether dovavu-sim and dovavu --replay give the
#     trace the game wrote.
# The first step waits 1.5 s: with no controller open, the game looks for one once a second.
# Needs Xvfb and openbox.
set -euo pipefail

build=${1:-build-rel}
other=${2:-}
game=$(realpath "$build/bin/dovavu")
sim=$(realpath "$build/bin/dovavu-sim")
preload=$(realpath "$build/bench/libvirtual_pad_preload.so")
seconds=10
bench=measure_gamepad.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
needs Xvfb openbox

start_x 91 140

switches_all() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'
}

# Context switches a second of a program idle on its title window.
idle() {
    local s0 s1 pid
    "$@" >"$work/idle.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    sleep 3
    s0=$(switches_all "$pid")
    sleep "$seconds"
    s1=$(switches_all "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v s=$((s1 - s0)) -v t="$seconds" 'BEGIN { printf "%.1f", s / t }'
}

echo "== context switches a second, idle on the title window, over ${seconds} s =="
printf '0 lx=0\n60000 end\n' >"$work/still.txt"
echo "no controller:              $(idle "$game")"
echo "a controller plugged in:    $(idle env LD_PRELOAD="$preload" DOVAVU_PAD_STEPS="$work/still.txt" "$game")"
if [[ -n $other ]]; then
    echo "$other, no controller: $(idle "$other")"
fi

if [[ -n $other ]]; then
    echo "== exec to title window painted, runs in turn, median of ${STARTUP_RUNS:-60} each =="
    : >"$work/this.ms"
    : >"$work/other.ms"
    start_ms() {
        local t0 t1
        t0=$(date +%s%N)
        DOVAVU_EXIT_AFTER_FIRST_PAINT=1 timeout 10 "$1" >/dev/null 2>&1 || true
        t1=$(date +%s%N)
        echo $(((t1 - t0) / 1000)) >>"$2"
    }
    for _ in $(seq "${STARTUP_RUNS:-60}"); do
        start_ms "$game" "$work/this.ms"
        start_ms "$other" "$work/other.ms"
    done
    median() { sort -n "$1" | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'; }
    this_ms=$(median "$work/this.ms")
    other_ms=$(median "$work/other.ms")
    echo "this game: $this_ms ms; $other: $other_ms ms"
    awk -v t="$this_ms" -v o="$other_ms" 'BEGIN { printf "ratio: %.3f\n", t / o }'
fi

echo "== a play with the controller =="
cat >"$work/steps.txt" <<'STEPS'
1500 a+ *
150 a-
500 a+ *
150 a-
1000 right+ *
800 right- *
300 lx=1 *
800 lx=0 *
300 a+ *
150 a-
800 x+ *
150 x-
800 b+ *
150 b-
800 back+ *
150 back-
1500 a+
150 a-
200 end
STEPS
(cd "$work" && DOVAVU_PAD_STEPS=steps.txt DOVAVU_PAD_RECORD=play.txt LD_PRELOAD="$preload" \
    "$game" --record play.txt --trace game.jsonl 2>pad.log) &
player=$!
pids+=("$player")
for _ in $(seq 300); do
    grep -q '^pad: unplugged' "$work/pad.log" 2>/dev/null && break
    sleep 0.1
done
sleep 0.2
kill -TERM "$(pgrep -f "^$game --record" | head -1)" 2>/dev/null || true
wait "$player" 2>/dev/null || true
grep '^pad:' "$work/pad.log"
echo "-- the recording"
grep -v '^#' "$work/play.txt" | grep -v ' frame ' || true
echo "-- the windows, as the game traced them"
grep '"event"' "$work/game.jsonl" || true
"$sim" "$work/play.txt" >"$work/sim.jsonl"
(cd "$work" && "$game" --replay play.txt --trace replay.jsonl >/dev/null 2>&1) || true
cmp -s "$work/sim.jsonl" "$work/game.jsonl" && echo "dovavu-sim: the game's trace" ||
    echo "dovavu-sim: a DIFFERENT trace"
cmp -s "$work/replay.jsonl" "$work/game.jsonl" && echo "dovavu --replay: the game's trace" ||
    echo "dovavu --replay: a DIFFERENT trace"
