#!/usr/bin/env bash
# The program as a person meets it: a private X server and a private audio server playing
# a tone, build/quavera started on them, "Start" clicked with the mouse, the plot read from
# a screenshot (the waveform's period in "Time", the peak's column in "Frequency"), "Stop",
# the plot area covered and uncovered (the start-up picture shows again), then "&Exit"
# from the menu by keyboard and exit status 0. Fails when either server cannot start.
#
#   window-xvfb-test.sh QUAVERA PLOT_CHECK [AUDIO_SERVER_SCRIPT]
# The audio server comes from tests/support/private-pulse.sh unless another script with the
# same commands is named (private-pipewire.sh). With QUAVERA_SHOTS=DIR the window's
# screenshots are kept in DIR.
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)"
quavera="$1" plot_check="$2" private_pulse="${3:-$support/private-pulse.sh}"
private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-window.XXXXXX)"
app_pid="" cover_pid=""

fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
    [ -n "$cover_pid" ] && kill "$cover_pid" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    "$private_pulse" stop "$work/pulse" >/dev/null 2>&1
    "$private_x" stop "$work/x" >/dev/null 2>&1
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for tool in Xvfb xdotool import convert xmessage; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

# --- A private X server ---
env_lines="$("$private_x" start "$work/x")" || fail "the X server did not start"
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"

# --- A private audio server: 344.53 Hz, 64 samples a period at 22050 per second ---
time_hz=344.53125 freq_hz=2756.25
env_lines="$("$private_pulse" start "$work/pulse" "$time_hz")" || fail "the audio server did not start"
while IFS='=' read -r name value; do export "$name=$value"; done <<<"$env_lines"

# --- The program ---
"$quavera" >"$work/quavera.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 100); do
    window="$(xdotool search --name '^Quavera$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/quavera.log" >&2; fail "no window titled Quavera"; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$(( HEIGHT - 418 ))    # the menu bar lies above the 330 x 418 client area
[ "$WIDTH" = 330 ] && [ "$menu" -gt 0 ] || fail "window is ${WIDTH}x${HEIGHT}"

# Clicks at a point of the client area, as a person would.
click() { xdotool mousemove "$((X + $1))" "$((Y + menu + $2))" click 1; sleep 0.3; }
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
value() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# Reads the plot from fresh screenshots until `predicate` holds of the reading, for a
# while (the first blocks take a moment); prints the last reading, fails with `failure`.
check() { # name kind predicate label failure
    local name="$1" kind="$2" predicate="$3" label="$4" failure="$5"
    for _ in $(seq 20); do
        shot "$name"
        result="$("$plot_check" "$work/$name.png" "$kind" 2>/dev/null)" && "$predicate" && break
        sleep 0.5
    done
    echo "$label: $result"
    "$predicate" || fail "$failure"
}

# Time: the waveform of the tone, 8 columns (64 samples) a period.
waveform_ok() {
    near "$(value period_columns "$result")" 8 0.1 && [ "$(value swing_rows "$result" | cut -d. -f1)" -ge 20 ]
}
start
check time waveform waveform_ok "Time at 22050 Hz, $time_hz Hz tone" \
    "the waveform does not show a period of 8 columns"
stop
shot stopped-a
sleep 0.5
shot stopped-b
plot_area="256x160+$((X + 32))+$((Y + menu + 16))"   # the plot's place in the client area
cmp -s <(convert "$work/stopped-a.png" -crop "$plot_area" rgb:-) \
       <(convert "$work/stopped-b.png" -crop "$plot_area" rgb:-) \
    || fail "the plot still changes after Stop"

# Covered and uncovered while stopped: the start-up picture shows again.
xmessage -geometry "300x200+$((X + 10))+$((Y + menu))" "covering the plot" &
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
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key alt+f
sleep 0.4
xdotool key e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" = 0 ] || { cat "$work/quavera.log" >&2; fail "exit status $status"; }
echo "1 passed, 0 failed"
