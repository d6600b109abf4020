#!/usr/bin/env bash
# The measuring window on the small screens it meets, 1280 x 1024 and 1366 x 768, under a
# window manager: `quavera --meter` opens it beside the main window, its frame clear of the
# main window's frame (and so of its controls) and within the screen, in English and in
# German, whose longer words the narrow layout must hold as well; and on 1280 x 1024
# without one, it stays on the screen as its distortion panel widens it. The screenshots stay
# in SHOTS when it is given.
#
#   meter-placement-xvfb-test.sh QUAVERA [SHOTS]
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" shots="${2:-}" private_pulse="$support/private-pulse.sh" private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-placement.XXXXXX)"
app_pid="" wm_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
stop_screen() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    wait 2>/dev/null
    app_pid="" wm_pid=""
    "$private_x" stop "$work/x" >/dev/null 2>&1
}
cleanup() {
    stop_screen
    clean_up "$private_pulse" "$work/pulse"
}
trap cleanup EXIT

require_tools Xvfb xdotool xwininfo xprop import openbox

env_lines="$("$private_pulse" start "$work/pulse" 1000)" || fail "the audio server did not start"
import_env "$env_lines"

# The frame of a window on the screen: left top right bottom, the window manager's
# decoration included.
frame_of() {
    local left right top bottom
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    xwininfo -id "$1" | awk -v l="${left:-0}" -v r="${right:-0}" -v t="${top:-0}" -v b="${bottom:-0}" '
        /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
        END {print x - l, y - t, x + w + r, y + h + b}'
}

# The measuring window titled $1, once it shows (within 10 s).
meter_window() {
    local found
    for _ in $(seq 100); do
        found="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}

passed=0
for case in "1280x1024 C Quavera Meter" "1366x768 C Quavera Meter" \
            "1280x1024 de_DE.UTF-8 Quavera-Messfenster" "1366x768 de_DE.UTF-8 Quavera-Messfenster"; do
    read -r screen language title <<<"$case"
    env_lines="$("$private_x" start "$work/x" "${screen}x24")" || fail "the X server did not start"
    import_env "$env_lines"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    LANG="$language" LANGUAGE="" LC_ALL="" "$quavera" --meter >"$work/quavera.log" 2>&1 &
    app_pid=$!
    find_window
    meter="$(meter_window "$title")" || { cat "$work/quavera.log" >&2; fail "$screen, $language: no window titled $title"; }
    sleep 1
    read -r -a m <<<"$(frame_of "$window")"
    read -r -a q <<<"$(frame_of "$meter")"
    width="${screen%x*}" height="${screen#*x}"
    [ "${m[2]}" -le "${q[0]}" ] || [ "${q[2]}" -le "${m[0]}" ] || [ "${m[3]}" -le "${q[1]}" ] || [ "${q[3]}" -le "${m[1]}" ] \
        || fail "$screen, $language: the measuring window (${q[*]}) lies over the main window (${m[*]})"
    [ "${q[0]}" -ge 0 ] && [ "${q[1]}" -ge 0 ] && [ "${q[2]}" -le "$width" ] && [ "${q[3]}" -le "$height" ] \
        || fail "$screen, $language: the measuring window (${q[*]}) leaves the screen"
    echo "ok: $screen, $language: main window ${m[*]}, measuring window ${q[*]}"
    [ -n "$shots" ] && import -window root "$shots/meter-$screen-$language.png"
    stop_screen
    passed=$((passed + 1))
done

# Without a window manager, nothing holds the window on the screen: the distortion panel
# (Ctrl+D) widens it where it stands, and it moves back onto the screen itself.
env_lines="$("$private_x" start "$work/x" 1280x1024x24)" || fail "the X server did not start"
import_env "$env_lines"
"$quavera" --meter >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window
meter="$(meter_window "Quavera Meter")" \
    || { cat "$work/quavera.log" >&2; fail "no window titled Quavera Meter without a window manager"; }
sleep 1
read -r -a before <<<"$(frame_of "$meter")"
xdotool key --window "$meter" ctrl+d
grown=""
for _ in $(seq 50); do
    read -r -a q <<<"$(frame_of "$meter")"
    [ $((q[2] - q[0])) -gt $((before[2] - before[0])) ] && { grown=1; break; }
    sleep 0.1
done
[ -n "$grown" ] || fail "no window manager: Ctrl+D did not widen the measuring window (${before[*]})"
sleep 0.5
read -r -a q <<<"$(frame_of "$meter")"
[ "${q[0]}" -ge 0 ] && [ "${q[1]}" -ge 0 ] && [ "${q[2]}" -le 1280 ] && [ "${q[3]}" -le 1024 ] \
    || fail "no window manager: the measuring window with its distortion panel (${q[*]}) leaves the screen"
echo "ok: no window manager, 1280x1024: ${before[*]} with the distortion panel ${q[*]}"
[ -n "$shots" ] && import -window root "$shots/meter-distortion-no-wm.png"
stop_screen
echo "$((passed + 1)) passed, 0 failed"
