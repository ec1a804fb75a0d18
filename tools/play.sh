#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game (Release) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The game needs a desktop session: say so before spending minutes on packages and a build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Dovavu! is a desktop game and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY" >&2
    echo "is set. Run it from a desktop session, or under a virtual X server:" >&2
    if command -v xvfb-run >/dev/null; then
        echo "    xvfb-run -a $0" >&2
    elif [ "$(id -u)" -eq 0 ]; then
        echo "    apt-get install -y xvfb && xvfb-run -a $0" >&2
    else
        echo "    sudo apt-get install -y xvfb && xvfb-run -a $0" >&2
    fi
    exit 1
fi

need_packages cmake g++ make qt6-base-dev qt6-wayland fonts-comic-neue pkg-config libxcb1-dev \
    libsdl2-dev

build="$dovavu_root/build"
cmake -S "$dovavu_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDOVAVU_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(dovavu_jobs)" --target dovavu
exec "$build/bin/dovavu" "$@"
