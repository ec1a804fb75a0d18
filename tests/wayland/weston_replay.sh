#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# weston_replay.sh GAME SIM: under weston's headless backend, with no X server to fall back to,
# the game opens its windows natively and replays a short play (the title's buttons, a walk, a
# jump, the sword, the key and its victory message, level 2, a quit) to the simulator's trace of
# the same script, line for line.
set -u
game=$1
sim=$2
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

start_compositor weston dovavu-test "$work/weston.log" env HOME="$work" weston \
    --backend=headless-backend.so --socket=dovavu-test --width=1280 --height=800 \
    --idle-time=0 --no-config

cat >"$work/play.txt" <<'EOF'
0 click next
5 click kill
1000 down 39
1500 press v
1800 up 39
2000 press c
2300 press x
2600 press p
3500 down 37
3900 up 37
4000 quit
EOF

# The client side of the Wayland protocol, to show what the game's windows were to weston.
(cd "$work" && WAYLAND_DEBUG=client exec "$game" --replay "$work/play.txt" \
    --trace "$work/game.jsonl") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
pids+=("$game_pid")
wait_for 120 ended "$game_pid" || fail "the replay did not end within 120 s"
wait "$game_pid"
status=$?
forget "$game_pid"
said() {
    cat "$work/game.out"
    grep -v '^\[' "$work/game.err" | tail -20
}
[ $status -eq 0 ] || fail "the game ended with status $status: $(said)"

# Each window a toplevel of its own, given its caption and configured by weston: the title
# window and the message boxes "Dovavu!", the level windows " ".
awk '
    match($0, /-> xdg_toplevel@[0-9]+\.set_title\(".*"\)/) {
        call = substr($0, RSTART, RLENGTH)
        id = call; sub(/^-> xdg_toplevel@/, "", id); sub(/\..*/, "", id)
        title[id] = call; sub(/^[^"]*"/, "", title[id]); sub(/"\)$/, "", title[id])
    }
    $0 !~ / -> / && match($0, /xdg_toplevel@[0-9]+\.configure\(/) {
        id = substr($0, RSTART + 13, RLENGTH - 24)
        if (id in title) configured[title[id]] = 1
    }
    END { for (t in configured) print "configured: \"" t "\"" }
' "$work/game.err" >"$work/toplevels"
for caption in 'Dovavu!' ' '; do
    grep -qxF "configured: \"$caption\"" "$work/toplevels" ||
        fail "weston configured no toplevel captioned \"$caption\"; the game said: $(said)"
done

limited "$sim" "$work/play.txt" >"$work/sim.jsonl" 2>"$work/sim.err" ||
    fail "the simulator failed: $(cat "$work/sim.err")"
grep -Fq '"event":"open","level":2' "$work/sim.jsonl" || fail "the script never reaches level 2"
lines=$(wc -l <"$work/game.jsonl")
if ! cmp -s "$work/game.jsonl" "$work/sim.jsonl"; then
    diff "$work/game.jsonl" "$work/sim.jsonl" | head -20
    fail "the game's replay under weston traced otherwise than the simulator"
fi
echo "the game under weston and the simulator traced the same $lines lines"
