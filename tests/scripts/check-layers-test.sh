#!/usr/bin/env bash
# scripts/check-layers against includes planted in a copy of the tree: each include a room
# may not make fails the check, naming the file, the line and the two rooms; each one it may
# make passes. The copy as it is passes first, so that a failure is the plant's.
#   check-layers-test.sh SOURCE_DIR
set -uo pipefail

source_dir="$1"
work="$(mktemp -d /tmp/quavera-layers.XXXXXX)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The tracked and new files, without the build folders, in a repository of their own (the
# check lists files through git).
(cd "$source_dir" && git ls-files --cached --others --exclude-standard -z | xargs -0 cp --parents -t "$work" 2>/dev/null)
git -C "$work" init -q || { echo "FAIL: git init" >&2; exit 1; }
check() { "$work/scripts/check-layers" "$work" 2>&1; }

out="$(check)" || fail "the unchanged copy fails the check: $out"

# file | planted line | expected: "pass", or the room pair the report names
while IFS='|' read -r file planted expected; do
    [ -n "$file" ] || continue
    target="$work/$file"
    [ -f "$target" ] || { fail "$file is not in the tree"; continue; }
    cp "$target" "$target.orig"
    line=$(( $(wc -l < "$target") + 1 ))
    printf '%s\n' "$planted" >> "$target"
    out="$(check)"; result=$?
    mv "$target.orig" "$target"
    if [ "$expected" = pass ]; then
        [ "$result" = 0 ] || fail "$file: '$planted' is allowed, yet the check fails: $out"
    else
        [ "$result" != 0 ] || fail "$file: '$planted' passes the check"
        grep -qF "$file:$line: $expected" <<<"$out" \
            || fail "$file: '$planted' is not reported as '$file:$line: $expected': $out"
    fi
done <<'CASES'
app/meterwindow/MeterPlot.cpp|#include "app/mainwindow/Unit1.h"|app/meterwindow/ may not use app/mainwindow/
app/meterwindow/MeterWindow.cpp|#include "app/mainwindow/export/SpectrumFile.h"|app/meterwindow/ may not use app/mainwindow/
app/meterwindow/MeterWindow.ui|<header>app/mainwindow/Unit1.h</header>|app/meterwindow/ may not use app/mainwindow/
app/commandline/PeakLines.cpp|#include "app/mainwindow/Unit1.h"|app/commandline/ may not use app/mainwindow/
app/commandline/PeakRun.cpp|#include "app/meterwindow/MeterWindow.h"|app/commandline/ may not use app/meterwindow/
app/shared/PlotMenu.cpp|#include "app/mainwindow/Unit1.h"|app/shared/ may not use app/mainwindow/
app/mainwindow/Unit1.cpp|#include "app/meterwindow/MeterWindow.h"|app/mainwindow/ may not use app/meterwindow/
app/mainwindow/Unit1.cpp|#include "app/shared/CaptureTap.h"|app/mainwindow/ may not use app/shared/
app/mainwindow/wheel/mswheel.cpp|#include "app/commandline/CommandLine.h"|app/mainwindow/ may not use app/commandline/
analysis/meter/Readouts.cpp|#include "display/meter/MeterAxes.h"|analysis/ may not use display/
app/meterwindow/MeterPlot.cpp|#include "app/shared/CaptureTap.h"|pass
app/commandline/PeakLines.cpp|#include "analysis/Rates.h"|pass
app/main.cpp|#include "app/meterwindow/MeterPlot.h"|pass
CASES
exit "$status"
