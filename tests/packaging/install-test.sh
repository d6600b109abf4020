#!/usr/bin/env bash
# `cmake --install` of the build into PREFIX (emptied first) puts exactly the program and its
# desktop files in place: the icons at their sizes, one application id throughout, a manual
# page that renders without warnings, and a program that refers to nothing in the source or
# build tree (no run path, no path of either in the binary).
#
#   install-test.sh BUILD_DIR SOURCE_DIR PREFIX
set -uo pipefail

build="$1" source="$2" prefix="$3"
id=org.quavera.Quavera
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 \
    || { cat "$prefix.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

expected="bin/quavera
share/applications/$id.desktop
share/doc/quavera/changelog.Debian.gz
share/doc/quavera/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/lintian/overrides/quavera
share/man/man1/quavera.1.gz
share/metainfo/$id.metainfo.xml"
installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[ "$installed" = "$expected" ] \
    || fail "installed files differ from the expected ones:$(diff <(echo "$expected") <(echo "$installed") | grep '^[<>]')"

for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is $(file -b "$png")"
done

entry="$prefix/share/applications/$id.desktop"
# StartupWMClass is the class part of the window's WM_CLASS (checked on a running window by
# tests/app/mainwindow/window-identity-xvfb-test.sh), by which docks find this entry.
for line in "Exec=quavera" "Icon=$id" "Categories=AudioVideo;Audio;" "Name=Quavera" "StartupWMClass=quavera" \
        "Actions=meter;" "[Desktop Action meter]" "Name=Open with the Measuring Window" "Exec=quavera --meter"; do
    grep -qxF -- "$line" "$entry" || fail "the desktop entry has no line $line"
done
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for element in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
        "<binary>quavera</binary>" '<release version="1.2" '; do
    grep -qF -- "$element" "$metainfo" || fail "the metainfo has no $element"
done

man_warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/quavera.1.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
zcat "$prefix/share/man/man1/quavera.1.gz" | grep -q '^\.SH FILES' || fail "the manual page has no FILES section"
# The notices the licence asks an interactive program to show, as `quavera --version` prints
# them.
man_text="$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l "$prefix/share/man/man1/quavera.1.gz" 2>/dev/null)"
for notice in "Copyright © 2026 The Quavera developers" \
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>." \
        "This is free software: you are free to change and redistribute it." \
        "There is NO WARRANTY, to the extent permitted by law."; do
    grep -qF -- "$notice" <<<"$man_text" || fail "the manual page lacks the line: $notice"
done

program="$prefix/bin/quavera"
readelf -d "$program" | grep -qE 'RPATH|RUNPATH' && fail "the installed program has a run path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
for tree in "$source" "$build"; do
    tree="$(cd "$tree" && pwd -P)"
    grep -qaF -- "$tree" "$program" && fail "the installed program names $tree"
done

[ "$status" = 0 ] && echo "installed: $(echo "$installed" | wc -l) files as expected"
exit "$status"
