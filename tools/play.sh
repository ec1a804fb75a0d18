#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game (Release) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages cmake g++ make qt6-base-dev fonts-comic-neue

build="$dovavu_root/build"
cmake -S "$dovavu_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOVAVU_TESTS=OFF \
    -DDOVAVU_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(dovavu_jobs)" --target dovavu

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Dovavu! is a desktop game and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY" >&2
    echo "is set. Run it from a desktop session, or under a virtual X server:" >&2
    echo "    apt-get install -y xvfb && xvfb-run -a $0" >&2
    exit 1
fi
exec "$build/bin/dovavu" "$@"
