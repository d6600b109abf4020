#!/usr/bin/env bash
# The plot on Wayland goes to the compositor at its pace: QUAVERA as a native client of a
# private headless sway, recording a tone, its requests and events logged
# (WAYLAND_DEBUG=client). The plot's own surface (the subsurface) is committed again only
# after the frame callback asked with its last commit has come: never two commits without a
# frame callback between them, while the window shows, while it lies on a workspace out of
# sight (where the compositor sends no frame callbacks: nothing but at most the commit that
# waits for one) and once it shows again, when the pictures go on and the spectrum shows.
#
#   plot-frames-wayland-test.sh QUAVERA PLOT_CHECK
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" plot_check="$2"
private_audio="$support/private-pulse.sh" private_sway="$support/private-sway.sh"
work="$(mktemp -d /tmp/quavera-frames.XXXXXX)"
chmod 755 "$work"
app_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
trap 'clean_up -KILL "$private_sway" "$work/sway" "$private_audio" "$work/audio"' EXIT

require_tools sway swaymsg grim wtype jq

# 4306.640625 Hz is bin 100 at 22050 per second, column 101.
env_lines="$("$private_audio" start "$work/audio" 4306.640625)" || fail "the audio server did not start"
chmod o+x "$work/audio" "$work/audio/pulse" || fail "cannot open the audio server to sway's user"
"$private_sway" start "$work/sway" >/dev/null || fail "the compositor did not start"
cp "$quavera" "$work/quavera" && chmod 755 "$work/quavera" || fail "cannot copy the program"
as_user() { "$private_sway" run "$work/sway" "$@"; }
sway_program_env "$env_lines"

log="$work/quavera.log"
as_user env "${program_env[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$work/quavera" >"$log" 2>&1 &
app_pid=$!
focused() { as_user swaymsg -t get_tree -r 2>/dev/null | jq -r '.. | objects | select(.focused? == true) | .name' 2>/dev/null; }
for _ in $(seq 100); do [ "$(focused)" = Quavera ] && break; sleep 0.1; done
[ "$(focused)" = Quavera ] || { tail -n 40 "$log" >&2; fail "no focused window titled Quavera"; }

shot() {
    as_user grim "$work/sway/runtime/shot.png" || fail "no screenshot"
    cp "$work/sway/runtime/shot.png" "$work/$1.png"
}
keys() { as_user wtype -k Shift_L -s 500 "$@" || fail "wtype failed"; }
# "Frequency" and "Start" by keys, as a user without a pointer would.
keys -k Tab -s 200 -k Tab -s 200 -k Tab -s 200 -k Right -s 300 \
     -M shift -k Tab -s 200 -k Tab -s 200 -k Tab -m shift -s 300 -k space
spectrum_ok() {
    near "$(value peak_column "$result")" 101 1 && [ "$(value peak_row "$result")" -le 110 ]
}
check recording spectrum spectrum_ok "Recording" "the spectrum does not peak at column 101"

# The plot's surface: the one given a subsurface.
plot="$(sed -n 's/.*get_subsurface(new id wl_subsurface@[0-9]*, wl_surface@\([0-9]*\), .*/\1/p' "$log" | head -n 1)"
[ -n "$plot" ] || fail "the plot has no subsurface"

# From line $1 of the log on: "commits waits violations" of the plot's surface. A commit
# waits from its frame request until that callback's done; a commit made while the last
# one waits is a violation.
pacing() {
    tail -n "+$1" "$log" | awk -v s="wl_surface@$plot." '
        index($0, " -> " s "frame(new id wl_callback@") {
            id = $0; sub(/.*new id /, "", id); sub(/\).*/, "", id); asked = id
        }
        index($0, " -> " s "commit()") {
            ++commits
            if (waiting != "") ++violations
            waiting = asked; asked = ""
        }
        waiting != "" && index($0, "] " waiting ".done(") { waiting = "" }
        END { printf "%d %d %d\n", commits, waiting != "", violations }'
}
line_count() { wc -l <"$log"; }

sleep 2
shown="$(pacing 1)"
echo "While shown: commits, still waiting, commits without a frame callback between: $shown"
read -r commits _ violations <<<"$shown"
[ "$commits" -ge 20 ] || fail "only $commits pictures reached the compositor in the first seconds"
[ "$violations" = 0 ] || fail "$violations commits came before the last one's frame callback"

# Out of sight: the window on a workspace of its own, another workspace shown. Once the
# compositor has stopped showing it, nothing more goes to it (but a picture that waits).
from="$(line_count)"
as_user swaymsg move container to workspace 2 >/dev/null || fail "cannot move the window"
sleep 0.5
settled="$(line_count)"
sleep 1.5
hidden="$(pacing "$from")"
echo "Out of sight for 2 s: $hidden"
read -r _ _ violations <<<"$hidden"
[ "$violations" = 0 ] || fail "$violations commits out of sight came before the last one's frame callback"
read -r commits _ _ <<<"$(pacing "$settled")"
echo "Commits in its last 1.5 s: $commits"
[ "$commits" -le 1 ] || fail "$commits pictures went to a compositor that showed none of them"

# Shown again: the pictures go on, paced, and the spectrum shows.
from="$(line_count)"
as_user swaymsg workspace 2 >/dev/null || fail "cannot show the window's workspace"
sleep 2
again="$(pacing "$from")"
echo "Shown again for 2 s: $again"
read -r commits _ violations <<<"$again"
[ "$commits" -ge 20 ] || fail "only $commits pictures once the window showed again"
[ "$violations" = 0 ] || fail "$violations commits came before the last one's frame callback"
check again spectrum spectrum_ok "Shown again" "the spectrum does not show again"

echo "1 passed, 0 failed"
