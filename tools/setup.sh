# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by play.sh and test.sh: make sure the Debian packages a build needs are installed.
# Sourced, not run.

dovavu_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# need_packages PKG...: installs what is missing as root; as another user prints the exact
# command to run and stops.
need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]} ..."
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    else
        echo "Dovavu! needs these Debian packages. Install them as root, then run this again:" >&2
        echo "    sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

dovavu_jobs() { nproc 2>/dev/null || echo 2; }
