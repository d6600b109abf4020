# shellcheck shell=bash disable=SC2154 # work, plot_check and scale are the sourcing test's
# Shell functions for the tests that drive the program in a real window and read its plot
# from screenshots (source it). The test defines `work` (its folder, where the program's
# output goes to quavera.log), `plot_check` (the plot-check program), `app_pid` (the
# program) and, for `check`, `shot NAME`, which writes "$work/NAME.png" from the screen;
# `scale`, if set, is the screen's scale factor (a whole number), at which each plot pixel
# must show as a crisp scale x scale block.

# shellcheck source=env-lines.sh
. "$(dirname "${BASH_SOURCE[0]}")/env-lines.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

# For the test's EXIT trap: ends the program (with the signal given, TERM unless one is),
# stops each private server (`SCRIPT stop DIR`, in the order given) and removes `work`.
clean_up() { # [-SIGNAL] [script dir]...
    local signal=-TERM
    [[ "${1:-}" == -* ]] && { signal="$1"; shift; }
    [ -n "$app_pid" ] && kill "$signal" "$app_pid" 2>/dev/null
    while [ $# -ge 2 ]; do "$1" stop "$2" >/dev/null 2>&1; shift 2; done
    wait 2>/dev/null
    rm -rf "$work"
}

require_tools() { # tool...
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
}

# On X: finds the program's window titled Quavera (`xdotool search` with the options
# given) within 10 s, lets it settle, and reads its geometry (X, Y, WIDTH, HEIGHT) and the
# height of the menu bar (`menu`) above the 330 x 418 client area. Only a mapped window
# will do: Qt's client leader, an unmapped 1x1 window named "quavera", matches the name
# too (xdotool compares names ignoring case), and on a busy machine it exists first.
find_window() { # search option...
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible "$@" --name '^Quavera$' 2>/dev/null | head -n 1)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$work/quavera.log" >&2; fail "no window titled Quavera"; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    menu=$(( HEIGHT - 418 * ${scale:-1} ))
}

# Opens the About box from the Help menu by its keys and sets `about` to its window, a
# visible one titled "About Quavera", within 5 s; fails without one.
open_about_box() {
    menu_item h a
    about=""
    for _ in $(seq 50); do
        about="$(xdotool search --onlyvisible --name '^About Quavera$' 2>/dev/null | head -n 1)"
        [ -n "$about" ] && return 0
        sleep 0.1
    done
    fail "no About box"
}

# Clicks at a point of the client area, as a person would.
click() { # x y
    xdotool mousemove "$((X + $1 * ${scale:-1}))" "$((Y + menu + $2 * ${scale:-1}))" click 1
    sleep 0.3
}

# Whether one of the program's menus is mapped on the screen now: a visible window of its
# own that the window manager does not manage (override-redirect, as Qt's popups are).
menu_showing() {
    local id
    for id in $(xdotool search --onlyvisible --class '^quavera$' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

# Chooses a menu item by its access keys: Alt+MENU ("f" File, "h" Help), then ITEM once the
# menu is mapped (a busy machine may take well over a second to show it); fails when no
# menu shows within 10 s.
menu_item() { # menu item
    local _
    for _ in $(seq 50); do menu_showing || break; sleep 0.1; done
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key "alt+$1"
    for _ in $(seq 100); do menu_showing && break; sleep 0.1; done
    menu_showing || fail "no menu showed after Alt+$1"
    xdotool key "$2"
}

# The number after NAME= in a plot-check reading.
value() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# At a scale above 1, each pixel of a plot must be one block of one colour: no smoothing.
# (The start-up picture and its label are Qt's to draw at the screen's density.)
crisp() { [ "${scale:-1}" = 1 ] || [ "$kind" = picture ] || [ "$(value mixed_blocks "$result")" = 0 ]; }

# Reads the plot from fresh screenshots until `predicate` holds of the reading ($result),
# for a while (the first blocks take a moment); prints the last reading, fails with
# `failure`.
check() { # name kind predicate label failure
    local name="$1" kind="$2" predicate="$3" label="$4" failure="$5"
    for _ in $(seq 20); do
        shot "$name"
        result="$("$plot_check" "$work/$name.png" "$kind" "${scale:-1}" 2>/dev/null)" && crisp && "$predicate" && break
        sleep 0.5
    done
    echo "$label: $(tr '\n' ' ' <<<"$result")"
    crisp || fail "$failure: the plot's pixels are not crisp ${scale}x$scale blocks"
    "$predicate" || fail "$failure"
}

# After "&Exit": the program ends within 10 s with status 0.
ends_with_status_0() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
    wait "$app_pid"
    local status=$?
    app_pid=""
    [ "$status" = 0 ] || { cat "$work/quavera.log" >&2; fail "exit status $status"; }
}

# Into the array program_env, for a program run as sway's user: the audio server's
# NAME=VALUE lines (`$1`) but its runtime folder, which stays the compositor's, and a
# checked build's sanitizer options, the suppression files they name copied into $work,
# where that user can read them.
sway_program_env() { # env_lines
    local line name options
    program_env=()
    while IFS= read -r line; do
        case "$line" in XDG_RUNTIME_DIR=*) ;; *) program_env+=("$line") ;; esac
    done <<<"$1"
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
        options="${!name:-}"
        [ -n "$options" ] || continue
        if [[ "$options" =~ suppressions=([^:]*) ]]; then
            cp "${BASH_REMATCH[1]}" "$work/$name.supp" && chmod 644 "$work/$name.supp" \
                || fail "cannot copy ${BASH_REMATCH[1]}"
            options="${options/suppressions=${BASH_REMATCH[1]}/suppressions=$work/$name.supp}"
        fi
        # Qt's Wayland libraries keep no frame pointers: only full unwinding sees past them.
        [ "$name" = ASAN_OPTIONS ] && options="$options:fast_unwind_on_malloc=0"
        program_env+=("$name=$options")
    done
}
