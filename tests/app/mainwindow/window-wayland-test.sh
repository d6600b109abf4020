#!/usr/bin/env bash
# The program as a native Wayland client, driven from the keyboard alone: a private
# headless sway and a private audio server playing a tone, QUAVERA started on them with
# QT_QPA_PLATFORM=wayland as sway's unprivileged user; the start-up picture shows;
# "Frequency" chosen and "Start" pressed by keys; the tone's peak read from a screenshot in
# its column; "Stop" by keys, after which the plot stays although the tone goes silent, and
# stays under the About box opened and closed; then "&Exit" by its access keys, and exit
# status 0. Fails when either server cannot start.
#
#   window-wayland-test.sh QUAVERA PLOT_CHECK [AUDIO_SERVER_SCRIPT]
# The audio server comes from tests/support/private-pulse.sh unless another script with the
# same commands is named (private-pipewire.sh). With QUAVERA_SHOTS=DIR the screenshots are
# kept in DIR.
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" plot_check="$2" private_audio="${3:-$support/private-pulse.sh}"
private_sway="$support/private-sway.sh"
work="$(mktemp -d /tmp/quavera-wayland.XXXXXX)"
chmod 755 "$work"
app_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
trap 'clean_up -KILL "$private_sway" "$work/sway" "$private_audio" "$work/audio"' EXIT

require_tools sway swaymsg grim wtype jq

# --- A private audio server: 4306.640625 Hz is bin 100 at 22050 per second, column 101 ---
tone_hz=4306.640625
env_lines="$("$private_audio" start "$work/audio" "$tone_hz")" || fail "the audio server did not start"
# Sway's user reaches the server's socket (the server's folder is the root's own).
chmod o+x "$work/audio" "$work/audio/pulse" || fail "cannot open the audio server to sway's user"

# --- A private compositor, and the program as its user (who cannot read a build folder
# under a private home) ---
"$private_sway" start "$work/sway" >/dev/null || fail "the compositor did not start"
cp "$quavera" "$work/quavera" && chmod 755 "$work/quavera" || fail "cannot copy the program"
as_user() { "$private_sway" run "$work/sway" "$@"; }
sway_program_env "$env_lines"

# The client's requests are logged (to see how the plot reaches the compositor).
as_user env "${program_env[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$work/quavera" \
    >"$work/quavera.log" 2>&1 &
app_pid=$!
# Whether sway gives the focus to a window titled $1 within 10 s.
focus_goes_to() {
    local focused=""
    for _ in $(seq 100); do
        focused="$(as_user swaymsg -t get_tree -r 2>/dev/null \
            | jq -r '.. | objects | select(.focused? == true) | .name' 2>/dev/null)"
        [ "$focused" = "$1" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
focus_goes_to Quavera || { tail -n 40 "$work/quavera.log" >&2; fail "no focused window titled Quavera"; }

shot() {
    as_user grim "$work/sway/runtime/shot.png" || fail "no screenshot"
    cp "$work/sway/runtime/shot.png" "$work/$1.png"
    if [ -n "${QUAVERA_SHOTS:-}" ]; then
        mkdir -p "$QUAVERA_SHOTS" && cp "$work/$1.png" "$QUAVERA_SHOTS/wayland-$1.png"
    fi
}
# Each wtype call is a new virtual keyboard whose first key is lost: a Shift goes first.
keys() { as_user wtype -k Shift_L -s 500 "$@" || fail "wtype failed"; }

picture_ok() { [ "$(value name_pixels "$result")" -ge 300 ]; }
check startup picture picture_ok "Start-up" "the start-up picture does not show"

# "Start" has the focus: Tab to "Time" (past the disabled "Stop" and the cursor readout),
# the arrow to "Frequency", back to "Start", Space.
keys -k Tab -s 200 -k Tab -s 200 -k Tab -s 200 -k Right -s 300 \
     -M shift -k Tab -s 200 -k Tab -s 200 -k Tab -m shift -s 300 -k space
spectrum_ok() {
    near "$(value peak_column "$result")" 101 1 && [ "$(value peak_row "$result")" -le 110 ]
}
check frequency spectrum spectrum_ok "Frequency at 22050 Hz, $tone_hz Hz tone" \
    "the spectrum does not peak at column 101"
# The plot reaches the compositor in a surface of its own over the window, a subsurface
# with shared-memory buffers, not through the window's repaints.
grep -q 'wl_subcompositor@[0-9]*\.get_subsurface' "$work/quavera.log" \
    || fail "the plot is not shown in a subsurface of its own"
grep -q 'wl_shm_pool@[0-9]*\.create_buffer([^)]*, 256, 160, 1024,' "$work/quavera.log" \
    || fail "no shared-memory buffer of the plot's size"
echo "The plot is shown in a subsurface from buffers of 256 x 160"

# "Start" gave its focus to the cursor readout; one Shift+Tab back is "Stop". Silence
# afterwards would show as a flat trace if recording went on.
keys -M shift -k Tab -m shift -s 300 -k space
sleep 0.5
"$private_audio" tone "$work/audio" 0 || fail "cannot silence the tone"
sleep 1
shot stopped
result="$("$plot_check" "$work/stopped.png" spectrum 2>/dev/null)"
echo "After Stop and silence: $result"
spectrum_ok || fail "the plot did not stay after Stop"

# The About box over the plot and closed again with Enter: Wayland sends no expose for what
# it covered, and every repaint shows the last plot, so the plot simply stays.
# "a" goes once the compositor has placed the Help menu (its popup's first configure in the
# client's log), not after a guess at how long that takes. One keyboard types both: the
# "a" comes through a pipe once the menu is there.
popups() { grep -c 'xdg_popup@[0-9]*\.configure(' "$work/quavera.log"; }
placed="$(popups)"
mkfifo "$work/menu-keys"
as_user wtype -k Shift_L -s 500 -M alt -k h -m alt - <"$work/menu-keys" &
typist=$!
exec 3>"$work/menu-keys"
for _ in $(seq 100); do [ "$(popups)" -gt "$placed" ] && break; sleep 0.1; done
[ "$(popups)" -gt "$placed" ] || { exec 3>&-; fail "no Help menu within 10 s of Alt+H"; }
printf a >&3
exec 3>&-
wait "$typist" || fail "wtype failed"
focus_goes_to "About Quavera" || fail "no About box"
keys -k Return
focus_goes_to Quavera || fail "the About box did not close"
sleep 0.5
shot about-closed
result="$("$plot_check" "$work/about-closed.png" spectrum 2>/dev/null)"
echo "After the About box: $result"
spectrum_ok || fail "the plot did not stay under the About box"

# "&Exit" from the menu by its access keys: the program ends with status 0.
keys -M alt -k f -m alt -s 400 -k e
ends_with_status_0
echo "1 passed, 0 failed"
