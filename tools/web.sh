#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser page into build-web/page and serves it at http://localhost:8000.
#     tools/web.sh [--build-only] [--port N]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

serve=1
port=8000
while [ $# -gt 0 ]; do
    case "$1" in
        --build-only) serve=0 ;;
        --port)
            [ $# -ge 2 ] || { echo "web.sh: --port wants a port number" >&2; exit 2; }
            port="$2"
            shift
            ;;
        -h|--help)
            echo "usage: tools/web.sh [--build-only] [--port N]"
            exit 0
            ;;
        *) echo "web.sh: unknown option \"$1\" (--build-only, --port N)" >&2; exit 2 ;;
    esac
    shift
done
case "$port" in
    ''|*[!0-9]*) echo "web.sh: --port wants a port number, not \"$port\"" >&2; exit 2 ;;
esac

need_packages cmake make emscripten nodejs fonts-comic-neue python3

build="$dovavu_root/build-web"
emcmake cmake -S "$dovavu_root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(dovavu_jobs)"
echo "The page is in $build/page"
[ "$serve" -eq 1 ] || exit 0
echo "Serving it at http://localhost:$port (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/page"
