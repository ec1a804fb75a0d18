#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# reuse_lint.sh SOURCE BUILD: every file of the sources has its copyright and licence, in its
# own SPDX lines or in .reuse/dep5, and every licence named has its text in LICENSES/.
set -euo pipefail

src=$1
build=$2

if ! command -v reuse >/dev/null; then
    echo "reuse is not installed (Debian package reuse): the licensing is not checked"
    exit 77
fi
# Out of a git checkout reuse lints every file under the folder, a build folder in it too.
if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    case "$(cd "$build" && pwd)/" in
    "$(cd "$src" && pwd)"/*)
        echo "$src is not a git checkout and holds the build folder $build: not checked"
        exit 77
        ;;
    esac
fi
reuse --root "$src" lint
