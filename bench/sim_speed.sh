#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How fast dovavu-sim plays level 1, and whether its memory grows with the script's length.
#
#   bench/sim_speed.sh [path/to/dovavu-sim]     (default: build-rel/bin/dovavu-sim)
#
# Build it first as a release: cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release &&
# cmake --build build-rel --target dovavu-sim
#
# Generates scripts of level 1 (1 virtual minute, 1 hour, 16 hours) with an input every 200 to
# 500 ms: walking left and right, jumps, swings, thrusts, and a click on the title window every
# few seconds so that a defeated hero is soon back in level 1. Times each run with the full trace
# and with --trace events, both to /dev/null, and reports virtual seconds per second and the peak
# memory ("Maximum resident set size" of /usr/bin/time). A measurement, not a test: it passes or
# fails nothing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sim="$(realpath "${1:-$root/build-rel/bin/dovavu-sim}")"
[[ -x "$sim" ]] || { echo "sim_speed.sh: no dovavu-sim at $sim (build it first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "sim_speed.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# script SECONDS FILE: a fixed pseudo-random play of that many virtual seconds.
script() {
    awk -v total_ms="$(($1 * 1000))" 'BEGIN {
        seed = 12345
        t = 0
        next_click = 0
        print "# level 1, an input every 200 to 500 ms"
        while (t < total_ms) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            t += 200 + seed % 301
            if (t >= total_ms) break
            if (t >= next_click) {
                print t, "click next"
                print t, "click kill"
                next_click = t + 5000
            }
            seed = (seed * 1103515245 + 12345) % 2147483648
            r = int(seed / 65536) % 9
            if (r == 0) print t, "down 39"
            else if (r == 1) print t, "up 39"
            else if (r == 2) print t, "down 37"
            else if (r == 3) print t, "up 37"
            else if (r == 4 || r == 5) print t, "press v"
            else if (r == 6) print t, "press c"
            else print t, "press x"
        }
        print total_ms, "quit"
    }' >"$2"
}

# measure LABEL SCRIPT SECONDS ARGS...: one run, its wall time and peak memory.
measure() {
    local label="$1" file="$2" seconds="$3"
    shift 3
    (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time.txt" "$sim" --level 1 "$@" "$file" \
        >/dev/null)
    read -r wall rss <"$work/time.txt"
    awk -v l="$label" -v s="$seconds" -v w="$wall" -v m="$rss" 'BEGIN {
        rate = w > 0 ? s / w : 0
        printf "%-28s %8.2f s wall  %12.0f virtual s/s  %8d KiB peak\n", l, w, rate, m
    }'
}

script 60 "$work/minute.txt"
script 3600 "$work/hour.txt"
script 57600 "$work/sixteen.txt"
echo "dovavu-sim: $sim"
echo "scripts: $(wc -l <"$work/minute.txt") / $(wc -l <"$work/hour.txt") / $(wc -l <"$work/sixteen.txt") lines"

measure "1 hour, full trace" "$work/hour.txt" 3600
measure "1 minute, full trace" "$work/minute.txt" 60
measure "16 hours, full trace" "$work/sixteen.txt" 57600
# An older simulator without --trace events is still measured with its full trace.
if "$sim" --help | grep -q -- '--trace'; then
    measure "1 hour, --trace events" "$work/hour.txt" 3600 --trace events
    measure "1 minute, --trace events" "$work/minute.txt" 60 --trace events
    measure "16 hours, --trace events" "$work/sixteen.txt" 57600 --trace events
fi
