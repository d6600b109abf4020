#!/usr/bin/env bash
# The program as a person meets it: a private X server and a private audio server playing
# a tone, build/quavera started on them, "Start" clicked with the mouse, the plot read from
# a screenshot (the waveform's period in "Time", the peak's column in "Frequency"), "Stop",
# "File" and "Help" opened and closed over the plot (the plot stays exactly as it was),
# the About box and another window over the plot (where they lay, the start-up picture
# shows again), then "&Exit" from the menu by keyboard and exit status 0. Fails when either
# server cannot start.
#
#   window-xvfb-test.sh QUAVERA PLOT_CHECK [AUDIO_SERVER_SCRIPT] [SCALE]
# The audio server comes from tests/support/private-pulse.sh unless another script with the
# same commands is named (private-pipewire.sh). With SCALE (a whole number) the program runs
# at QT_SCALE_FACTOR=SCALE, as on a high-density screen, and every pixel of the plot must
# show as a SCALE x SCALE block of one colour. With QUAVERA_SHOTS=DIR the window's
# screenshots are kept in DIR.
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" plot_check="$2" private_pulse="${3:-$support/private-pulse.sh}" scale="${4:-1}"
private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-window.XXXXXX)"
app_pid="" cover_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
cleanup() {
    [ -n "$cover_pid" ] && kill "$cover_pid" 2>/dev/null
    clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"
}
trap cleanup EXIT

require_tools Xvfb xdotool import convert xmessage ipcs

# --- A private X server ---
env_lines="$("$private_x" start "$work/x" "$((1024 * (scale + 1) / 2))x$((768 * (scale + 1) / 2))x24")" \
    || fail "the X server did not start"
import_env "$env_lines"

# --- A private audio server: 344.53 Hz, 64 samples a period at 22050 per second ---
time_hz=344.53125 freq_hz=2756.25
env_lines="$("$private_pulse" start "$work/pulse" "$time_hz")" || fail "the audio server did not start"
import_env "$env_lines"

# --- The program ---
[ "$scale" = 1 ] || export QT_SCALE_FACTOR="$scale"
"$quavera" >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window
[ "$WIDTH" = $((330 * scale)) ] && [ "$menu" -gt 0 ] || fail "window is ${WIDTH}x${HEIGHT}"
# The plot's place and size on the screen: 256 x 160 at (32, 16) of the client area.
plot_x=$((X + 32 * scale)) plot_y=$((Y + menu + 16 * scale)) plot_w=$((256 * scale)) plot_h=$((160 * scale))

plot_area="${plot_w}x${plot_h}+$plot_x+$plot_y"
plot_pixels() { convert "$work/$1.png" -crop "${2:-$plot_area}" rgb:-; }

start() { click 93 395; }          # "Start"
stop() { click 242 395; }          # "Stop"
frequency() { click 175 233; }     # "Frequency" in "Display Mode"
shot() {
    import -window root "$work/$1.png" || fail "no screenshot"
    if [ -n "${QUAVERA_SHOTS:-}" ]; then
        mkdir -p "$QUAVERA_SHOTS"
        convert "$work/$1.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$QUAVERA_SHOTS/$1.png"
    fi
}
shot startup-picture

# Time: the waveform of the tone, 8 columns (64 samples) a period.
waveform_ok() {
    near "$(value period_columns "$result")" 8 0.1 && [ "$(value swing_rows "$result" | cut -d. -f1)" -ge 20 ]
}
start
check time waveform waveform_ok "Time at 22050 Hz, $time_hz Hz tone" \
    "the waveform does not show a period of 8 columns"
# The plot reaches the X server from shared memory of its own, not through Qt's painting:
# two images of the plot's size in device pixels, made by the program, taking the presents
# in turn.
plot_bytes=$((256 * 160 * 4 * scale * scale))
images="$(join <(ipcs -m | awk -v b="$plot_bytes" '$5 == b { print $2 }' | sort) \
               <(ipcs -m -p | awk -v p="$app_pid" '$3 == p { print $1 }' | sort) | wc -l)"
[ "$images" = 2 ] || fail "the program shares $images images of $plot_bytes bytes with the X server, not 2"
echo "The plot is shown from two shared images of $plot_bytes bytes"
stop
shot stopped-a
sleep 0.5
shot stopped-b
cmp -s <(plot_pixels stopped-a) <(plot_pixels stopped-b) || fail "the plot still changes after Stop"

# Each menu opened over the plot and closed: the plot shows exactly as before.
for title in File:19 Help:55; do    # the menu's name and its title's column in the menu bar
    xdotool mousemove "$((X + ${title#*:} * scale))" "$((Y + menu / 2))" click 1
    sleep 0.5
    shot "menu-${title%:*}-open"
    cmp -s <(plot_pixels "menu-${title%:*}-open") <(plot_pixels stopped-b) \
        && fail "the ${title%:*} menu did not open over the plot"
    xdotool key Escape
    sleep 0.5
    shot "menu-${title%:*}-closed"
    cmp -s <(plot_pixels "menu-${title%:*}-closed") <(plot_pixels stopped-b) \
        || fail "closing the ${title%:*} menu changed the plot"
    echo "${title%:*} menu opened and closed over the plot: the plot is unchanged"
    xdotool key Escape    # leaves the menu bar
    sleep 0.2
done

# The About box over the plot, closed with Enter: where it lay, the start-up picture.
open_about_box
sleep 0.5
about_geometry="$(xdotool getwindowgeometry --shell "$about")"
about_x="$(sed -n 's/^X=//p' <<<"$about_geometry")" about_y="$(sed -n 's/^Y=//p' <<<"$about_geometry")"
about_w="$(sed -n 's/^WIDTH=//p' <<<"$about_geometry")" about_h="$(sed -n 's/^HEIGHT=//p' <<<"$about_geometry")"
xdotool key Return
sleep 0.8
shot about-closed
# The part of the plot the box covered, in screen coordinates.
left=$(( plot_x > about_x ? plot_x : about_x )) top=$(( plot_y > about_y ? plot_y : about_y ))
right=$(( plot_x + plot_w < about_x + about_w ? plot_x + plot_w : about_x + about_w ))
bottom=$(( plot_y + plot_h < about_y + about_h ? plot_y + plot_h : about_y + about_h ))
[ "$right" -gt "$left" ] && [ "$bottom" -gt "$top" ] || fail "the About box did not lie over the plot"
covered="$((right - left))x$((bottom - top))+$left+$top"
cmp -s <(plot_pixels about-closed "$covered") <(plot_pixels startup-picture "$covered") \
    || fail "where the About box lay, the start-up picture does not show"
echo "About box over the plot ($covered): the start-up picture shows there"

# Covered and uncovered while stopped: the start-up picture shows again.
xmessage -geometry "$((300 * scale))x$((200 * scale))+$((X + 10))+$((Y + menu))" "covering the plot" &
cover_pid=$!
sleep 1
kill "$cover_pid"; wait "$cover_pid" 2>/dev/null; cover_pid=""
picture_ok() { [ "$(value name_pixels "$result")" -ge 300 ]; }
check uncovered picture picture_ok "Uncovered" "the start-up picture did not come back"

# Frequency: a tone of 2756.25 Hz is bin 64, column 65.
"$private_pulse" tone "$work/pulse" "$freq_hz" || fail "cannot change the tone"
frequency
spectrum_ok() {
    near "$(value peak_column "$result")" 65 1 && [ "$(value peak_row "$result")" -le 110 ]
}
start
check frequency spectrum spectrum_ok "Frequency at 22050 Hz, $freq_hz Hz tone" \
    "the spectrum does not peak at column 65"

# "&Exit" from the menu while recording: the program ends with status 0.
menu_item f e
ends_with_status_0
echo "1 passed, 0 failed (scale $scale)"
