#!/usr/bin/env bash
# How the program starts where a desktop is missing or limited:
# - without a display (none named, or one that does not answer) it prints one line saying
#   so and ends with status 1, not with Qt's abort;
# - under a file-size limit (ulimit -f) "Start" records (the waveform of a tone shows),
#   and saving a spectrum past the limit shows the error box, keeps the earlier file and
#   leaves the program running;
# - saving into a full pipe whose reader reads nothing shows the error box, and the program
#   outlives the reader;
# - the save dialog neither reads nor writes a history between runs (Qt's settings file).
# Uses a private X server and a private audio server; fails when either cannot start.
#
#   start-test.sh QUAVERA PLOT_CHECK AUDIO_SERVER_SCRIPT   (private-pulse.sh or private-pipewire.sh)
set -uo pipefail

quavera="$(realpath "$1")" plot_check="$(realpath "$2")" private_pulse="$(realpath "$3")"
support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)"
private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-start.XXXXXX)"
app_pid=""
failures=0

# shellcheck source=../support/window-check.sh
. "$support/window-check.sh"
# Unlike `fail`, a failed expectation lets the test go on.
expect() { # condition-status message
    if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2" >&2; failures=$((failures + 1)); fi
}
trap 'clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"' EXIT

require_tools Xvfb xdotool import

# --- No display ---
# An X display number with no server behind it: the lowest one without a socket.
unused=90
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done
for display in "" ":$unused"; do
    display_env=(-u DISPLAY)
    [ -n "$display" ] && display_env=(DISPLAY="$display")
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${display_env[@]}" HOME="$work" \
        timeout 20 "$quavera" >"$work/out" 2>"$work/err"
    status=$?
    what="without a display${display:+ (DISPLAY=$display)}"
    [ "$status" = 1 ]; expect $? "$what: exit status 1 (got $status)"
    [ ! -s "$work/out" ]; expect $? "$what: nothing on stdout"
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^quavera: no display could be opened' "$work/err"
    expect $? "$what: one line on stderr: $(head -c 300 "$work/err")"
done

# --- A file-size limit ---
x_lines="$("$private_x" start "$work/x")" || fail "Xvfb did not start"
import_env "$x_lines"

# 344.53 Hz: a period of 64 samples at 22050 per second, 8 columns of the waveform.
env_lines="$("$private_pulse" start "$work/pulse" 344.53125)" || fail "the audio server did not start"
import_env "$env_lines"

# The program's home is the test's own: nothing it writes reaches the user's files.
export QT_QPA_PLATFORM=xcb HOME="$work"
unset XDG_CONFIG_HOME

# Starts the program (the command given, run in the background) and finds its window.
launch() {
    "$@" >"$work/quavera.log" 2>&1 &
    app_pid=$!
    find_window
}
frequency_run() { click 175 233; click 93 395; sleep 1; click 242 395; } # Frequency, Start, Stop
# "Save Spectrum", NAME typed into the dialog's name field, Enter.
save_as() {
    menu_item f s
    local dialog=""
    for _ in $(seq 100); do
        dialog="$(xdotool search --onlyvisible --name '^Save As$' 2>/dev/null | head -n 1)"
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ]; expect $? "the save dialog opens"
    sleep 0.3
    xdotool key ctrl+a; xdotool type "$1"; xdotool key Return
    sleep 0.5
}
# Sets `box` to the error box once it shows (a few seconds at most), "" when none does.
find_error_box() {
    box=""
    for _ in $(seq 50); do
        # The error box is titled with the program's title, as the main window is.
        box="$(xdotool search --onlyvisible --name '^Quavera$' 2>/dev/null | grep -vx "$window" | head -n 1)"
        [ -n "$box" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
}
# Closes the error box with Enter and waits until it has gone (a few seconds at most), so that
# the keys that follow reach the main window.
close_error_box() {
    xdotool key Return
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^Quavera$' 2>/dev/null | grep -qvx "$window" || return 0
        sleep 0.1
    done
}
# Ends the program with "&Exit" and waits for it.
exit_program() {
    menu_item f e
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$app_pid"; local status=$?
    app_pid=""
    [ "$status" = 0 ]; expect $? "the program ends with status 0 (got $status)"
}

# 4 KiB: less than a spectrum file (about 10 KB).
limit_kib=4
launch bash -c "ulimit -f $limit_kib && exec \"\$0\"" "$quavera"

click 93 395 # "Start"
waveform=1
for _ in $(seq 20); do
    import -window root "$work/time.png"
    reading="$("$plot_check" "$work/time.png" waveform 2>/dev/null)"
    grep -q 'period_columns=8.0' <<<"$reading" && { waveform=0; break; }
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.5
done
expect $waveform "under ulimit -f $limit_kib, Start records: ${reading:-no reading}"
click 242 395 # "Stop"

# A Frequency run saved onto a file that holds something already.
frequency_run
printf 'earlier\r\n' >"$work/saved.csv"
save_as "$work/saved.csv"
find_error_box
[ -n "$box" ]; expect $? "a save past the limit shows the error box"
kill -0 "$app_pid" 2>/dev/null; expect $? "the program still runs"
[ "$(cat "$work/saved.csv")" = $'earlier\r' ]; expect $? "the earlier file is kept"
close_error_box

# --- A pipe whose reader holds it open and reads nothing ---
# The pipe full: the save gives up within its bound and shows the box instead of holding the
# window, and the program lives on once the reader has gone.
mkfifo "$work/pipe.csv"
exec 3<>"$work/pipe.csv"
# 64 KiB fill a pipe; a pipe made smaller (a user's pipe buffers over their limit) is full
# when head stops.
timeout 2 head -c 65536 /dev/zero >&3
save_as "$work/pipe.csv"
find_error_box
[ -n "$box" ]; expect $? "a save into a pipe that takes nothing shows the error box"
close_error_box
exec 3>&-
sleep 0.5
kill -0 "$app_pid" 2>/dev/null; expect $? "the program lives on after the pipe's reader has gone"
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""

# --- No history between runs ---
# Qt's file dialog would write its settings file again when the program ends (reading it is
# checked by dialog_history_tests). A name typed without a folder is saved in the program's
# working folder, whatever folder the file names.
mkdir -p "$work/here" "$work/elsewhere" "$work/.config"
cat >"$work/.config/QtProject.conf" <<CONF
[FileDialog]
history=file://$work/elsewhere
lastVisited=file://$work/elsewhere
CONF
cp "$work/.config/QtProject.conf" "$work/settings-before"
launch bash -c 'cd "$1" && exec "$0"' "$quavera" "$work/here"
frequency_run
save_as spectrum
[ "$(head -n 1 "$work/here/spectrum.csv" 2>/dev/null)" = $'nyquist,11025\r' ]
expect $? "a bare name is saved in the working folder: $(ls "$work/here" "$work/elsewhere" | tr '\n' ' ')"
exit_program
# (The audio client keeps its cookie in .config/pulse; Qt's files are all named QtProject.)
cmp -s "$work/.config/QtProject.conf" "$work/settings-before" \
    && [ "$(cd "$work/.config" && ls -d QtProject*)" = QtProject.conf ]
expect $? "Qt's settings file is as it was: $(cd "$work/.config" && ls -d QtProject* | tr '\n' ' ')"

if [ "$failures" -gt 0 ]; then cat "$work/quavera.log" >&2; exit 1; fi
echo "all passed"
