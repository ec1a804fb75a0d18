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

# The browser page's build and its tests: emscripten, node (with npm, unless another node
# installation brings its own) and the two browsers, and Comic Neue to ship in the page.
web_packages() {
    echo emscripten nodejs chromium firefox-esr fonts-comic-neue
    command -v npm >/dev/null || echo npm
}

# need_puppeteer BUILD: the tests' browser driver, puppeteer-core, from the npm registry into
# BUILD/webtest (only for the tests; the page itself uses no npm package). The version is the
# one tried with Debian's Chromium and Firefox ESR, so that a later release cannot change the
# tests under us.
need_puppeteer() {
    local dir="$1/webtest"
    [ -f "$dir/node_modules/puppeteer-core/package.json" ] && return 0
    mkdir -p "$dir"
    echo "Installing puppeteer-core into $dir ..."
    npm install --prefix "$dir" --no-audit --no-fund --silent puppeteer-core@24.43.1 ||
        echo "puppeteer-core could not be installed: the browser tests are skipped" >&2
}
