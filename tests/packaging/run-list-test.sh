#!/usr/bin/env bash
# scripts/packages/run.txt is what scripts/run installs on a user's machine: neither it nor
# anything it pulls in (dependencies, recommends left out as scripts/run leaves them out)
# may be an audio server, an X or Wayland server or a tool only the tests, benchmarks or
# fuzzing use. Also checks that the check itself catches one name of each kind.
#
#   run-list-test.sh RUN_LIST
set -uo pipefail

run_list="$1"
work="$(mktemp -d /tmp/quavera-run-list.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The three lists are read by name, through ${!kind} below.
# shellcheck disable=SC2034
audio_servers="pulseaudio pipewire pipewire-bin pipewire-pulse pipewire-alsa pipewire-jack
    wireplumber pipewire-media-session jackd jackd1 jackd2"
# shellcheck disable=SC2034
display_servers="xvfb xserver-common xserver-xorg-core xserver-xephyr xnest xwayland weston
    sway cage"
# shellcheck disable=SC2034
test_tools="googletest libgtest-dev libgmock-dev pulseaudio-utils sox xdotool imagemagick
    x11-utils grim wtype openbox libbenchmark-dev clang libclang-rt-14-dev
    hyperfine stress-ng linux-perf lintian desktop-file-utils appstream shellcheck"

names() { sed 's/#.*//' "$1" | tr -s '[:space:]' '\n' | sed '/^$/d'; }

# Prints every forbidden package that LIST names or pulls in, as "package (kind)".
forbidden_in() { # LIST
    local listed closure kind name
    listed="$(names "$1")"
    [ -n "$listed" ] || { echo "(empty list)"; return; }
    # shellcheck disable=SC2086
    closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances $listed 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u)"
    [ -n "$closure" ] || { echo "(apt knows none of: $listed)"; return; }
    for kind in audio_servers display_servers test_tools; do
        for name in ${!kind}; do
            grep -qx -- "$name" <<<"$closure" && echo "$name (${kind%s})"
        done
    done
}

status=0
found="$(forbidden_in "$run_list")"
if [ -n "$found" ]; then
    echo "FAIL: $run_list names or pulls in: ${found//$'\n'/ }" >&2
    status=1
fi

# One fixture per kind: the check must catch each.
# (Installed on every test machine: scripts/packages/test.txt.)
for name in pulseaudio xvfb xdotool; do
    printf '# fixture\ncmake\n%s\n' "$name" >"$work/list.txt"
    found="$(forbidden_in "$work/list.txt")"
    grep -q "^$name " <<<"$found" || { echo "FAIL: a list naming $name passed the check" >&2; status=1; }
done

[ "$status" = 0 ] && echo "run list: no audio server, display server or test tool"
exit "$status"
