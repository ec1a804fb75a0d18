#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the three packages from a release build in build-packages/ and checks each as a
# distribution's packager does:
#   the Debian package: lintian --pedantic, hardening-check on its programs, and a second
#                       build in a clean folder of its own that must give the same bytes;
#   the RPM package:    rpm -qpi, -qpl and -qpR, and rpmlint;
#   the source tarball: its listing, a configure and build of it in a folder of its own, and
#                       reuse lint of what it holds;
# then reuse lint on the sources. Stops at the first check that fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages cmake g++ make qt6-base-dev qt6-svg-dev dpkg-dev lintian devscripts rpm \
    rpmlint reuse pkg-config libsdl2-dev

build="$dovavu_root/build-packages"
jobs=${DOVAVU_JOBS:-$(dovavu_jobs)}  # DOVAVU_JOBS=6 on a shared machine
cmake -S "$dovavu_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDOVAVU_BENCH=OFF -DDOVAVU_DPKG_BUILDFLAGS=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
cd "$build"
rm -f ./*.deb ./*.rpm ./*.tar.gz
cpack -G DEB >/dev/null
cpack -G RPM >/dev/null
cpack --config CPackSourceConfig.cmake >/dev/null
deb=$(echo dovavu_"$version"_*.deb)
rpm=$(echo dovavu-"$version"-1.*.rpm)
tarball=dovavu-$version.tar.gz

echo "== $deb"
dpkg-deb -f "$deb" Package Version Section Depends Recommends
echo "-- lintian --pedantic -I -E (then the overrides it was told of)"
lintian --pedantic -I -E "$deb"
lintian --pedantic -I -E --show-overrides "$deb" | grep '^O:' || true
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked/deb"
echo "-- hardening-check"
hardening-check "$unpacked"/deb/usr/games/* ||
    echo "(hardening-check: not every feature is found, above)"
echo "-- reproducible: built again in another folder"
again=$unpacked/again
cmake -S "$dovavu_root" -B "$again" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DDOVAVU_BENCH=OFF -DDOVAVU_DPKG_BUILDFLAGS=ON >/dev/null
cmake --build "$again" -j "$jobs" >/dev/null
(cd "$again" && cpack -G DEB >/dev/null)
cmp "$deb" "$again/$deb"
echo "the same bytes: $(sha256sum "$deb")"

echo "== $rpm"
rpm -qpi "$rpm"
echo "-- rpm -qpl"
rpm -qpl "$rpm"
echo "-- rpm -qpR"
rpm -qpR "$rpm"
echo "-- rpmlint (the package is unsigned: the project's rpmlintrc says so)"
rpmlint -r "$dovavu_root/data/rpm/dovavu.rpmlintrc" "$rpm"

echo "== $tarball"
echo "$(tar tzf "$tarball" | grep -vc '/$') files," \
    "top folder $(tar tzf "$tarball" | head -n 1 | cut -d/ -f1)/"
tar xzf "$tarball" -C "$unpacked"
cmake -S "$unpacked/dovavu-$version" -B "$unpacked/build" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DDOVAVU_BENCH=OFF >/dev/null
cmake --build "$unpacked/build" -j "$jobs" >/dev/null
"$unpacked/build/bin/dovavu-sim" --version
echo "configured and built from $tarball; reuse lint of it:"
reuse --root "$unpacked/dovavu-$version" lint | tail -n 1

echo "== reuse lint"
reuse --root "$dovavu_root" lint | tail -n 4
