#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# install_test.sh files|run WORK: installs the build (DOVAVU_BUILD) into WORK/prefix, then
#   files: checks every installed file, and runs desktop-file-validate and appstreamcli on the
#          desktop file and the metainfo when they are installed; draws the scalable icon with
#          DOVAVU_SVG_CHECK when it is given; checks the manual pages against the programs;
#   run:   starts the installed simulator and game from another working directory, then moves
#          the prefix and starts the simulator again: each must find its pictures beside itself.
# The folders are the build's, relative to the prefix: DOVAVU_BINDIR, DOVAVU_DATADIR and
# DOVAVU_MANDIR (CMAKE_INSTALL_BINDIR, ..._DATADIR and ..._MANDIR; bin, share and share/man
# unless the build says otherwise).
set -euo pipefail

mode=$1
work=$2
id=$DOVAVU_APP_ID
version=$DOVAVU_VERSION
read -r -a picture_names <<<"$DOVAVU_PICTURE_NAMES"
read -r -a icon_sizes <<<"$DOVAVU_ICON_SIZES"
bindir=${DOVAVU_BINDIR:-bin}
datadir=${DOVAVU_DATADIR:-share}
mandir=${DOVAVU_MANDIR:-share/man}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$CMAKE_COMMAND" --install "$DOVAVU_BUILD" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install into $prefix failed: $(cat "$work/install.log")"

# Width and height of a PNG, from its IHDR.
png_size() {
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
    echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

check_files() {
    local f
    for f in "$bindir/dovavu" "$bindir/dovavu-sim"; do
        [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "$f is not an installed program"
    done

    # Exactly the pictures the programs read, byte for byte.
    for f in "${picture_names[@]}"; do
        cmp -s "$prefix/$datadir/dovavu/$f" "$DOVAVU_BUILD/bin/assets/$f" ||
            fail "$datadir/dovavu/$f is missing or differs from the build's"
    done
    local installed
    installed=$(find "$prefix/$datadir/dovavu" -type f | wc -l)
    [ "$installed" -eq "${#picture_names[@]}" ] ||
        fail "$datadir/dovavu holds $installed files, not the ${#picture_names[@]} pictures"

    local desktop=$prefix/$datadir/applications/$id.desktop
    local metainfo=$prefix/$datadir/metainfo/$id.metainfo.xml
    [ -f "$desktop" ] || fail "no desktop file $desktop"
    [ -f "$metainfo" ] || fail "no metainfo $metainfo"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop file's Icon is not $id"
    grep -qx "Exec=dovavu" "$desktop" || fail "the desktop file does not start dovavu"
    grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metainfo has no release $version"
    if grep -q '@[A-Z_]*@' "$metainfo"; then
        fail "the metainfo has an unconfigured placeholder: $(grep -o '@[A-Z_]*@' "$metainfo")"
    fi

    local size icon
    for size in "${icon_sizes[@]}"; do
        icon=$prefix/$datadir/icons/hicolor/${size}x${size}/apps/$id.png
        [ -f "$icon" ] || fail "no ${size}x${size} icon"
        [ "$(png_size "$icon")" = "${size}x${size}" ] ||
            fail "the ${size}x${size} icon is $(png_size "$icon")"
    done

    # The scalable icon, drawn by the same code as the PNGs: it must draw what the largest shows.
    local scalable=$prefix/$datadir/icons/hicolor/scalable/apps/$id.svg largest=0
    [ -s "$scalable" ] || fail "no scalable icon $scalable"
    for size in "${icon_sizes[@]}"; do
        if [ "$size" -gt "$largest" ]; then largest=$size; fi
    done
    if [ -n "${DOVAVU_SVG_CHECK:-}" ]; then
        "$DOVAVU_SVG_CHECK" "$scalable" \
            "$prefix/$datadir/icons/hicolor/${largest}x${largest}/apps/$id.png" ||
            fail "the scalable icon is not the icon"
    else
        echo "Qt SVG not found: the scalable icon is not drawn"
    fi
    # Only the artwork generator and that check use Qt SVG, never the programs.
    for f in "$bindir/dovavu" "$bindir/dovavu-sim"; do
        if readelf -d "$prefix/$f" | grep -i 'NEEDED.*svg'; then
            fail "$f links Qt SVG"
        fi
    done

    # Each manual page names every option its program's --help lists, and the title window's
    # button as the game captions it.
    local caption
    caption=$(sed -n 's/.*kControlsCaption = "\([^"]*\)".*/\1/p' "$DOVAVU_SOURCE/content/title_layout.h")
    [ -n "$caption" ] || fail "no kControlsCaption in content/title_layout.h"
    local page text option options
    for page in dovavu dovavu-sim; do
        f=$prefix/$mandir/man6/$page.6
        [ -s "$f" ] || fail "no manual page $f"
        grep -q '^\.TH .*"Dovavu! '"$version"'"' "$f" || fail "$f does not carry version $version"
        command -v groff >/dev/null || continue
        local warnings
        warnings=$(groff -man -ww -z "$f" 2>&1)
        [ -z "$warnings" ] || fail "groff warns on $f: $warnings"
        # As man shows it, in plain characters on lines long enough not to break a word.
        text=$(groff -man -Tascii -P-cbou -rLL=250n "$f" 2>&1)
        options=$(QT_QPA_PLATFORM=offscreen "$prefix/$bindir/$page" --help | grep -E '^ +-' |
            grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
        [ -n "$options" ] || fail "$page --help lists no option"
        for option in $options; do
            grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" ||
                fail "the manual page $page(6) does not name $page's option $option"
        done
        if [ "$page" = dovavu ]; then
            grep -qF -- "$caption" <<<"$text" || fail "dovavu(6) does not name the button $caption"
        fi
    done
    command -v groff >/dev/null || echo "groff not installed: the manual pages are not read"

    local out
    if command -v desktop-file-validate >/dev/null; then
        out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
        [ -z "$out" ] || fail "desktop-file-validate: $out"
        echo "desktop-file-validate: no error or warning"
    else
        echo "desktop-file-validate not installed (package desktop-file-utils): not validated"
    fi
    if command -v appstreamcli >/dev/null; then
        out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
        if grep -Eq '^[EW]:' <<<"$out"; then
            fail "appstreamcli: $out"
        fi
        echo "appstreamcli validate: $(tail -n 1 <<<"$out")"
    else
        echo "appstreamcli not installed (package appstream): metainfo not validated"
    fi
}

# The simulator opens level 1, which reads the pictures, and plays 300 ms of it. Its trace must
# be the build's own: the same pictures, the same game.
script=$work/short.txt
printf '%s\n' '0 down 39' '200 press v' '300 quit' >"$script"
expected=$work/expected.jsonl
"$DOVAVU_BUILD/bin/dovavu-sim" --level 1 "$script" >"$expected" ||
    fail "the build's own dovavu-sim failed"

sim_from_elsewhere() {
    local bin=$1 cwd=$work/elsewhere out=$work/trace.jsonl
    rm -rf "$cwd"
    mkdir -p "$cwd"
    (cd "$cwd" && "$bin/dovavu-sim" --level 1 "$script" >"$out" 2>"$work/sim.err") ||
        fail "$bin/dovavu-sim from $cwd: $(cat "$work/sim.err")"
    cmp -s "$out" "$expected" || fail "$bin/dovavu-sim played differently from the build's"
}

check_run() {
    sim_from_elsewhere "$prefix/$bindir"

    local out status=0
    # Prints and ends at once, with no display; the time limit only stops a game that ignores it.
    out=$(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        timeout 10 "$prefix/$bindir/dovavu" --version 2>&1) || fail "dovavu --version: $out"
    grep -q "$version" <<<"$out" || fail "dovavu --version says \"$out\", not $version"
    # The game has no option to stop by itself: it must still be playing after a second.
    (cd "$work/elsewhere" && QT_QPA_PLATFORM=offscreen timeout 1.5 "$prefix/$bindir/dovavu") \
        >"$work/game.log" 2>&1 || status=$?
    [ "$status" -eq 124 ] || fail "the installed game stopped with status $status: $(cat "$work/game.log")"

    # A moved installation, with nothing left where it was installed.
    mv "$prefix" "$work/moved"
    sim_from_elsewhere "$work/moved/$bindir"
    echo "installed and moved programs found their pictures"
}

case $mode in
files) check_files ;;
run) check_run ;;
*) fail "unknown check $mode" ;;
esac
