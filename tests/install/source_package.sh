#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# source_package.sh SOURCE BUILD WORK: makes the source tarball of BUILD's configuration in WORK
# and checks that it holds, under dovavu-VERSION/, exactly the files git sees in SOURCE (tracked,
# or new and not ignored): nothing of a build folder, of .git or of an editor, and no file left
# out. The programs and scripts keep their executable bit.
set -euo pipefail

src=$1
build=$2
work=$3
top=dovavu-$DOVAVU_VERSION

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "$src is not a git checkout: nothing to hold the tarball against"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
"$CMAKE_CPACK_COMMAND" --config "$build/CPackSourceConfig.cmake" -B "$work" \
    >"$work/cpack.log" 2>&1 || fail "cpack of the sources failed: $(cat "$work/cpack.log")"
tarball=$work/$top.tar.gz
[ -f "$tarball" ] || fail "no $top.tar.gz: $(ls "$work")"

# Files only, one a line: x for an executable one or f, and its path.
tar tvzf "$tarball" | awk '$1 !~ /^d/ {print (substr($1, 4, 1) == "x" ? "x" : "f"), $6}' \
    >"$work/tar.txt"
if grep -v " $top/" "$work/tar.txt" >"$work/outside.txt"; then
    fail "files outside $top/: $(head -n 5 "$work/outside.txt")"
fi
sed "s| $top/| |" "$work/tar.txt" | sort -k2 >"$work/packed.txt"

# The build folder may lie in the sources under a name git does not ignore (debhelper's
# obj-<triplet>): what is in it is no source file.
src_real=$(cd "$src" && pwd -P)
build_real=$(cd "$build" && pwd -P)
in_build=
case $build_real/ in
"$src_real"/*) in_build=${build_real#"$src_real"/}/ ;;
esac

(cd "$src" && git ls-files --cached --others --exclude-standard -z) |
    while IFS= read -r -d '' file; do
        [ -f "$src/$file" ] || continue # deleted, not yet committed
        if [ -n "$in_build" ] && [ "${file#"$in_build"}" != "$file" ]; then continue; fi
        if [ -x "$src/$file" ]; then echo "x $file"; else echo "f $file"; fi
    done | sort -u -k2 >"$work/expected.txt"

if ! diff -u "$work/expected.txt" "$work/packed.txt" >"$work/diff.txt"; then
    # A file missing may also be an editor's or a patch's leftover that git does not ignore.
    fail "the tarball differs from the sources (-: left out, +: not a source file):
$(grep -E '^[-+][xf] ' "$work/diff.txt" | head -n 20)"
fi
echo "$top.tar.gz: $(wc -l <"$work/packed.txt") files, as in $src"
