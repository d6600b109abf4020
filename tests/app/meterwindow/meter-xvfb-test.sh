#!/usr/bin/env bash
# The measuring window as a person meets it, on a private X server with a private audio
# server playing a tone: a right-click on the main window's plot opens the plot's menu
# (closed again, the plot shows exactly as before); its "Measuring Window" opens a window
# titled "Quavera Meter" beside the main window, not over it; with it open the main window's
# spectrum peaks where it does without it; closing it (Ctrl+W) leaves the program recording;
# "&Exit" ends the program with status 0. Then `quavera --meter` under openbox: both windows
# at start, and the window manager's close of the main window (Alt+F4) ends the program with
# the measuring window open.
#
#   meter-xvfb-test.sh QUAVERA PLOT_CHECK
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" plot_check="$2" private_pulse="$support/private-pulse.sh" private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-meter.XXXXXX)"
app_pid="" wm_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"
}
trap cleanup EXIT

require_tools Xvfb xdotool xwininfo import convert openbox

# A screen wide enough for both windows side by side.
env_lines="$("$private_x" start "$work/x" 1920x1080x24)" || fail "the X server did not start"
import_env "$env_lines"
# 2756.25 Hz at 22050 per second: bin 64 of the main window's spectrum, its column 65.
env_lines="$("$private_pulse" start "$work/pulse" 2756.25)" || fail "the audio server did not start"
import_env "$env_lines"

shot() { import -window root "$work/$1.png" || fail "no screenshot"; }
spectrum_ok() { near "$(value peak_column "$result")" 65 1 && [ "$(value peak_row "$result")" -le 110 ]; }
meter_window() { # the visible window titled Quavera Meter, within 10 s
    local id=""
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --name '^Quavera Meter$' 2>/dev/null | head -n 1)"
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}
# The frame of a window on the screen: left top right bottom.
frame_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, x + w, y + h}'
}
apart() { # window window: their frames do not overlap
    local a b
    read -r -a a <<<"$(frame_of "$1")"
    read -r -a b <<<"$(frame_of "$2")"
    [ "${a[2]}" -le "${b[0]}" ] || [ "${b[2]}" -le "${a[0]}" ] || [ "${a[3]}" -le "${b[1]}" ] || [ "${b[3]}" -le "${a[1]}" ]
}

# --- The plot's menu, the measuring window opened from it, closed again ---
"$quavera" >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window
plot_x=$((X + 32)) plot_y=$((Y + menu + 16))
plot_pixels() { convert "$work/$1.png" -crop "256x160+$plot_x+$plot_y" rgb:-; }
click 175 233 # "Frequency"
click 93 395  # "Start"
check with-menu-closed spectrum spectrum_ok "Frequency at 22050 Hz" "the spectrum does not peak at column 65"
click 242 395 # "Stop"
sleep 0.5
shot stopped

xdotool mousemove "$((plot_x + 60))" "$((plot_y + 40))" click 3
sleep 0.6
shot plot-menu-open
cmp -s <(plot_pixels plot-menu-open) <(plot_pixels stopped) && fail "the right-click opened no menu over the plot"
xdotool key Escape
sleep 0.6
shot plot-menu-closed
cmp -s <(plot_pixels plot-menu-closed) <(plot_pixels stopped) || fail "closing the plot's menu changed the plot"
echo "The plot's menu opened and closed over the plot: the plot is unchanged"

xdotool mousemove "$((plot_x + 60))" "$((plot_y + 40))" click 3
sleep 0.6
xdotool key Down Return
meter="$(meter_window)"
[ -n "$meter" ] || { cat "$work/quavera.log" >&2; fail "\"Measuring Window\" opened no window titled Quavera Meter"; }
sleep 0.5
apart "$window" "$meter" || fail "the measuring window lies over the main window: $(frame_of "$window") / $(frame_of "$meter")"
echo "Measuring window beside the main window: $(frame_of "$window") / $(frame_of "$meter")"
click 93 395  # "Start", with the measuring window open
check with-meter-open spectrum spectrum_ok "The same with the measuring window open" \
    "with the measuring window open the spectrum does not peak at column 65"

xdotool windowfocus --sync "$meter" 2>/dev/null || xdotool windowfocus "$meter"
xdotool key ctrl+w
for _ in $(seq 50); do [ -z "$(xdotool search --onlyvisible --name '^Quavera Meter$' 2>/dev/null)" ] && break; sleep 0.1; done
[ -z "$(xdotool search --onlyvisible --name '^Quavera Meter$' 2>/dev/null)" ] || fail "Ctrl+W did not close the measuring window"
kill -0 "$app_pid" 2>/dev/null || fail "closing the measuring window ended the program"
check after-meter-closed spectrum spectrum_ok "Recording goes on with it closed" "the main window stopped showing the tone"
menu_item f e
ends_with_status_0
echo "\"&Exit\" ends the program with status 0"

# --- quavera --meter under a window manager ---
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"
# Its first open, not the place the run above left it in.
XDG_CONFIG_HOME="$work/fresh-config" "$quavera" --meter >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window
meter="$(meter_window)"
[ -n "$meter" ] || { cat "$work/quavera.log" >&2; fail "--meter opened no window titled Quavera Meter"; }
sleep 0.5
apart "$window" "$meter" || fail "under openbox the measuring window lies over the main window"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3
xdotool key alt+F4
ends_with_status_0
echo "--meter opens both windows; closing the main window ends the program with the measuring window open"
echo "1 passed, 0 failed"
