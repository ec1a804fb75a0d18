#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test headless, the installed files checked by the desktop entry and metainfo
# validators.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The web tests build the page with emscripten and play it in Chromium and Firefox ESR.
# The x11 tests run under each of five window managers and weston's X one; the wayland ones under GNOME's compositor
# (on a D-Bus session bus of its own) and weston.
need_packages cmake g++ make qt6-base-dev qt6-wayland qt6-svg-dev fonts-comic-neue libgtest-dev \
    libgmock-dev libbenchmark-dev desktop-file-utils appstream xvfb openbox xfwm4 fluxbox icewm twm \
    xdotool x11-utils x11-xkb-utils wmctrl pkg-config libxcb1-dev libxcb-xtest0-dev mutter weston \
    xwayland dbus reuse libsdl2-dev $(web_packages)

build="$dovavu_root/build-test"
cmake -S "$dovavu_root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDOVAVU_SANITIZE=ON \
    -DDOVAVU_WERROR=ON >/dev/null
need_puppeteer "$build"
cmake --build "$build" -j "$(dovavu_jobs)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
export LSAN_OPTIONS="suppressions=$dovavu_root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(dovavu_jobs)"
