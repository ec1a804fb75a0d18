# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start a display server and what runs on it.
# end_processes: ends every process in the array pids, newest first (what runs on a server goes
# before the server), each given 5 s to go before it is killed. Only a process that is still this
# shell's child is ended: one that ended by itself earlier (a compositor a test stopped, a client
# that went with it) may have left its number to another program by now.
end_processes() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        own_child "$pid" || continue
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        own_child "$pid" && kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}
# Its parent, from the kernel's own line, read after the name (which may hold spaces).
own_child() {
    local stat ppid
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    read -r _ ppid _ <<<"$stat"
    [ "$ppid" = "$$" ]
}
