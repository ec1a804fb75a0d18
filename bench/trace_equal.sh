#!/usr/bin/env bash
# Usage: bench/trace_equal.sh [--save DIR SIM | REF SIM]  (REF: a dovavu-sim or a DIR saved by --save)
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Whether two simulators play alike: every script of bench/trace_scripts.py (300 of them, the
# same every time) is played with --trace full and with --trace events, each in an empty working
# directory as play.txt, and the traces, the messages on standard error and the exit status must
# be the same byte for byte.
#
#   bench/trace_equal.sh --save DIR SIM    plays them with SIM and keeps everything in DIR (the
#                                          scripts in DIR/scripts, the full traces gzipped)
#   bench/trace_equal.sh REF SIM           plays them with SIM and compares with REF: another
#                                          dovavu-sim, or a DIR kept by --save
#
# JOBS (default 6) plays that many at once. Prints every difference and a count; exit status 0
# when all are alike, 1 when any differs, 2 on bad use.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
modes=(full events)

usage() {
    sed -n 2p "${BASH_SOURCE[0]}" >&2
    exit 2
}

executable() {
    [[ -x "$1" && ! -d "$1" ]] || { echo "trace_equal.sh: no program at $1" >&2; exit 2; }
    realpath "$1"
}

# play SIM SCRIPT.txt MODE OUTPREFIX: one run in an empty directory; OUTPREFIX.out/.err/.rc.
play() {
    local sim="$1" file="$2" mode="$3" out="$4" run rc
    local -a args=()
    mapfile -t args <"${file%.txt}.args"
    run="$(mktemp -d)"
    cp "$file" "$run/play.txt"
    rc=0
    (cd "$run" && exec "$sim" "${args[@]}" --trace "$mode" play.txt) >"$out.out" 2>"$out.err" || rc=$?
    echo "$rc" >"$out.rc"
    rm -rf "$run"
}

# One script, as xargs calls it: --one save|compare SIM REF_OR_DIR SCRIPT.txt WORK
if [[ "${1:-}" == --one ]]; then
    what="$2" sim="$3" ref="$4" file="$5" work="$6"
    name="$(basename "$file" .txt)"
    for mode in "${modes[@]}"; do
        if [[ "$what" == save ]]; then
            play "$sim" "$file" "$mode" "$ref/$name.$mode"
            [[ "$mode" == full ]] && gzip -f "$ref/$name.$mode.out"
            continue
        fi
        mine="$work/$name.$mode"
        play "$sim" "$file" "$mode" "$mine"
        if [[ -d "$ref" ]]; then
            theirs="$ref/$name.$mode"
            if [[ -f "$theirs.out.gz" ]]; then
                gzip -dc "$theirs.out.gz" >"$mine.ref.out"
            else
                cp "$theirs.out" "$mine.ref.out"
            fi
            cp "$theirs.err" "$mine.ref.err"
            cp "$theirs.rc" "$mine.ref.rc"
        else
            play "$ref" "$file" "$mode" "$mine.ref"
        fi
        for part in out err rc; do
            if ! cmp -s "$mine.ref.$part" "$mine.$part"; then
                echo "DIFFERS: $name --trace $mode: $part ($(head -c 300 <<<"$(cmp "$mine.ref.$part" "$mine.$part" 2>&1)"))"
            fi
        done
        rm -f "$mine".*
    done
    exit 0
fi

jobs="${JOBS:-6}"
if [[ "${1:-}" == --save ]]; then
    [[ $# -eq 3 ]] || usage
    dir="$2"
    sim="$(executable "$3")"
    mkdir -p "$dir/scripts"
    python3 "$here/trace_scripts.py" "$dir/scripts"
    "$sim" --version >"$dir/version.txt"
    find "$dir/scripts" -name '*.txt' -print0 | sort -z |
        xargs -0 -P "$jobs" -I{} "${BASH_SOURCE[0]}" --one save "$sim" "$(realpath "$dir")" {} -
    echo "trace_equal.sh: kept the plays of $(ls "$dir/scripts" | grep -c '\.txt$') scripts by $sim in $dir"
    exit 0
fi

[[ $# -eq 2 ]] || usage
sim="$(executable "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ -d "$1" ]]; then
    ref="$(realpath "$1")"
    scripts="$ref/scripts"
    [[ -d "$scripts" ]] || { echo "trace_equal.sh: $1 was not kept by --save" >&2; exit 2; }
else
    ref="$(executable "$1")"
    scripts="$work/scripts"
    python3 "$here/trace_scripts.py" "$scripts"
fi
find "$scripts" -name '*.txt' -print0 | sort -z |
    xargs -0 -P "$jobs" -I{} "${BASH_SOURCE[0]}" --one compare "$sim" "$ref" {} "$work" |
    tee "$work/differences.txt"
count="$(ls "$scripts" | grep -c '\.txt$')"
differ="$(wc -l <"$work/differences.txt")"
echo "trace_equal.sh: $count scripts, 2 trace modes each: $differ differences"
[[ "$differ" -eq 0 ]]
