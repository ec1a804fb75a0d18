# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the desktop tests' scripts, the shell's counterpart of runProgram: every program a
# test runs to its end goes through limited, so that one that hangs fails the test, saying which,
# instead of holding it up until ctest gives up on it.
# limited [-t SECONDS] COMMAND...: runs the command (for up to 60 s unless told) and gives its
# exit status. One that has not ended in time is killed, and the whole test fails with status 1,
# also when the command ran inside $(...).
limited_test=$$
trap 'exit 1' USR1

limited() {
    local seconds=60 status
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    timeout -k 5 "$seconds" "$@"
    status=$?
    # timeout's own statuses: the time was up, and the command was killed then or 5 s later.
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        echo "FAILED: '$*' did not end within $seconds s and was killed" >&2
        kill -USR1 "$limited_test"
        exit 1
    fi
    return $status
}
