#!/usr/bin/env bash
# The input's choice in the window, on a private X server and a private audio server with
# two inputs of their own tones: the default "testmic" (1378.125 Hz: bin 32 of the spectrum
# at 22050 per second, column 33) and "second" (2756.25 Hz: bin 64, column 65).
# - `quavera --source second`: "Start" records the second input;
# - without options "Start" records the default, as always;
# - the plot menu's "Input" picks "second" for the next "Start" (what records goes on until
#   "Stop"), and "Default (...)" goes back to the default at the "Start" after;
# - the chosen input taken away while recording: the recording goes on from the server's
#   fallback (the default);
# - an input added while the window is open is in the menu, and records when chosen.
# Fails when either server cannot start.
#
#   input-xvfb-test.sh QUAVERA PLOT_CHECK AUDIO_SERVER_SCRIPT
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" plot_check="$2" private_pulse="$3" private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-input.XXXXXX)"
app_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
trap 'clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"' EXIT

require_tools Xvfb xdotool import

env_lines="$("$private_x" start "$work/x")" || fail "the X server did not start"
import_env "$env_lines"
env_lines="$("$private_pulse" start "$work/pulse" 1378.125)" || fail "the audio server did not start"
import_env "$env_lines"
"$private_pulse" add-source "$work/pulse" second 2756.25 "Second Input" || fail "cannot add the second input"
export QT_QPA_PLATFORM=xcb HOME="$work"

shot() { import -window root "$work/$1.png" || fail "no screenshot"; }
peak_at() { # column
    want="$1"
    spectrum_ok() { near "$(value peak_column "$result")" "$want" 1 && [ "$(value peak_row "$result")" -le 110 ]; }
}
launch() { # options...
    "$quavera" "$@" >"$work/quavera.log" 2>&1 &
    app_pid=$!
    find_window
}
start() { click 93 395; }
stop() { click 242 395; }
frequency() { click 175 233; }
exit_program() { menu_item f e; ends_with_status_0; }

# The n-th entry of the plot menu's "Input" (0 is "Default (...)"), by keyboard: the plot
# menu's second item opens the submenu on its first entry.
choose_input() { # n
    xdotool mousemove "$((X + 32 + 60))" "$((Y + menu + 16 + 40))" click 3
    sleep 0.6
    xdotool key Down Down Right
    sleep 0.4
    local step
    for ((step = 0; step < $1; step++)); do xdotool key Down; done
    xdotool key Return
    sleep 0.4
}

# --- --source: the window records the source named ---
launch --source second
frequency
start
peak_at 65
check source-second spectrum spectrum_ok "quavera --source second" "--source second does not record the second input"
stop
exit_program

# --- No option: the default, as always ---
launch
frequency
start
peak_at 33
check default spectrum spectrum_ok "quavera, the default input" "the default input is not recorded"

# --- The "Input" submenu: the choice applies at the next Start ---
# The entries follow the server's list, after "Default (...)".
second_entry="$(("$(timeout 20 "$quavera" --list-sources | cut -f1 | grep -nx second | cut -d: -f1)"))"
[ "$second_entry" -gt 0 ] || fail "--list-sources does not list second"
choose_input "$second_entry"
sleep 1
peak_at 33
check still-default spectrum spectrum_ok "Second Input chosen while recording: the default records on" \
    "a choice while recording changed what records"
stop
start
peak_at 65
check chosen-second spectrum spectrum_ok "Start after choosing Second Input" "the chosen input is not recorded at Start"
stop
choose_input 0
start
peak_at 33
check default-again spectrum spectrum_ok "Start after choosing Default" "Default does not record the default again"
stop

# --- The chosen input goes away while recording: the server's fallback records on ---
choose_input "$second_entry"
start
peak_at 65
check chosen-again spectrum spectrum_ok "Second Input chosen again" "the chosen input is not recorded at Start"
"$private_pulse" drop-source "$work/pulse" second || fail "cannot take the second input away"
peak_at 33
check fallback spectrum spectrum_ok "Second Input gone: the fallback records" \
    "the recording did not follow the server's fallback"
stop

# --- An input that comes while the window is open is in the menu, and records ---
# 689.0625 Hz: bin 16, column 17.
"$private_pulse" add-source "$work/pulse" third 689.0625 "Third Input" || fail "cannot add a third input"
sleep 0.5
third_entry="$(("$(timeout 20 "$quavera" --list-sources | cut -f1 | grep -nx third | cut -d: -f1)"))"
[ "$third_entry" -gt 0 ] || fail "--list-sources does not list third"
choose_input "$third_entry"
start
peak_at 17
check chosen-third spectrum spectrum_ok "Third Input, added while the window is open, chosen" \
    "an input added while the window is open cannot be chosen"
exit_program
echo "all passed"
