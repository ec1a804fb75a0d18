# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start a display server and what runs on it.
# end_processes: ends every process in the array pids, newest first (what runs on a server goes
# before the server), each given 5 s to go before it is killed.
end_processes() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}
