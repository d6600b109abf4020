#!/usr/bin/env bash
# Every window and box the program shows stands in the middle of the screen on its real
# frame: the main window at start, "No spectrum to save", the About box, the error box of
# the readout and the save dialog. On a private X server, once without a window manager
# (no frame at all) and once under openbox (a title bar and borders, _NET_FRAME_EXTENTS).
# Fails when the server or the window manager cannot start.
#
#   centring-xvfb-test.sh QUAVERA PRIVATE_X
set -uo pipefail

quavera="$(realpath "$1")" private_x="$(realpath "$2")"
work="$(mktemp -d /tmp/quavera-centring.XXXXXX)"
app_pid="" wm_pid=""
failures=0

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    "$private_x" stop "$work/x" >/dev/null 2>&1
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../../support/window-check.sh
. "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../support/window-check.sh"

for tool in xdotool xwininfo xprop openbox; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

# The screen is 1024 x 768: its middle is 512, 384.
screen_x=512 screen_y=384

# The middle of a window's frame ("X Y W H" of the frame, then the middle), from the
# window's own place and size and the frame the window manager announces around it.
frame_of() { # window
    local x y w h left=0 right=0 top=0 bottom=0 extents
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4}
        /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
    extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')"
    [ -n "$extents" ] && IFS=', ' read -r left right top bottom <<<"$extents"
    local fw=$((w + left + right)) fh=$((h + top + bottom))
    echo "$((x - left)) $((y - top)) $fw $fh $((x - left + fw / 2)) $((y - top + fh / 2)) $left,$right,$top,$bottom"
}

# The visible window titled TITLE that is not one of those named after it.
window_titled() { # title [windows to leave out...]
    local title="$1"; shift
    local id
    for _ in $(seq 50); do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# The window's frame must settle in the middle of the screen (within a pixel for odd sizes).
centred() { # label window [wm]
    local label="$1" window="$2" frame ok=1
    for _ in $(seq 20); do
        frame="$(frame_of "$window")"
        read -r _ _ _ _ cx cy extents <<<"$frame"
        if near "$cx" "$screen_x" 1 && near "$cy" "$screen_y" 1; then
            # Under a window manager the frame must be a real one.
            if [ "$mode" = none ] || [ "$extents" != 0,0,0,0 ]; then ok=0; break; fi
        fi
        sleep 0.1
    done
    if [ "$ok" = 0 ]; then echo "ok ($mode): $label centred, frame $frame"
    else echo "FAIL ($mode): $label not centred: frame x y w h middle extents = $frame" >&2; failures=$((failures + 1)); fi
}

# One server: first without a window manager, then with openbox managing the program.
env_lines="$("$private_x" start "$work/x")" || fail "Xvfb did not start"
import_env "$env_lines"
for mode in none openbox; do
    if [ "$mode" = openbox ]; then
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        wm_pid=$!
        for _ in $(seq 50); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
            || { cat "$work/openbox.log" >&2; fail "openbox did not start"; }
    fi

    # No audio server: "Start" opens nothing, but the run counts as a Frequency run.
    HOME="$work" PULSE_SERVER="unix:$work/no-server" "$quavera" >"$work/quavera.log" 2>&1 &
    app_pid=$!
    main="$(window_titled Quavera)" || { cat "$work/quavera.log" >&2; fail "no window titled Quavera"; }
    centred "the main window" "$main"
    # The client area's place on the screen (xdotool's own figure counts the frame in).
    eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print "X=" $4}
        /Absolute upper-left Y/ {print "Y=" $4} /Height:/ {print "HEIGHT=" $2}')"
    menu=$(( HEIGHT - 418 ))
    click() { xdotool mousemove "$((X + $1))" "$((Y + menu + $2))" click 1; sleep 0.3; }
    focus_main() { xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus "$main"; sleep 0.2; }
    window="$main" # menu_item's
    # A box closed with Enter: gone before the next key goes to the main window.
    closed() { # window
        for _ in $(seq 50); do xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0; sleep 0.1; done
        echo "FAIL ($mode): a box did not close" >&2; failures=$((failures + 1))
    }

    focus_main; menu_item f s
    box="$(window_titled Information)" && centred '"No spectrum to save"' "$box" \
        || { echo "FAIL ($mode): no Information box" >&2; failures=$((failures + 1)); }
    xdotool key Return; closed "$box"

    focus_main; menu_item h a
    about="$(window_titled 'About Quavera')" && centred "the About box" "$about" \
        || { echo "FAIL ($mode): no About box" >&2; failures=$((failures + 1)); }
    xdotool key Return; closed "$about"

    focus_main; click 150 190 # Edit1
    xdotool type 900000000
    box="$(window_titled Quavera "$main")" && centred "the error box" "$box" \
        || { echo "FAIL ($mode): no error box" >&2; failures=$((failures + 1)); }
    xdotool key Return; closed "$box"

    focus_main; click 175 233; click 93 395; click 242 395 # "Frequency", "Start", "Stop"
    focus_main; menu_item f s
    dialog="$(window_titled 'Save As')" && centred "the save dialog" "$dialog" \
        || { echo "FAIL ($mode): no save dialog" >&2; failures=$((failures + 1)); }
    xdotool key Escape; sleep 0.3

    kill "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""
    # Its windows gone before the window manager comes.
    for _ in $(seq 50); do xdotool search --name '^Quavera$' >/dev/null 2>&1 || break; sleep 0.1; done
done

[ "$failures" = 0 ] || exit 1
echo "all passed"
