#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build with CPack, checked by lintian,
# installed into this machine with apt, the installed `quavera` started from PATH in an empty
# folder on a private X server with real audio from a private PulseAudio server playing a
# tone, then removed again. Checks: no lintian error or warning; the dependencies; that the
# start-up picture shows (it is compiled in); that "Frequency" at "11025 Hz" records an 8-bit
# mono stream at 11025 Hz and draws the tone's peak in its column; that "&Exit" ends the
# program with status 0; and that removing the package leaves nothing behind.
#
# It changes nothing else: it runs only when the package's dependencies are all installed
# already (apt would install quavera alone) and no quavera package is installed, and one at
# a time on the machine. Needs root (CI runs as root) or sudo without a password.
#
#   package-test.sh BUILD_DIR PLOT_CHECK
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)"
build="$1" plot_check="$2"
private_pulse="$support/private-pulse.sh" private_x="$support/private-x.sh"
deb_name=quavera_1.2-1_amd64.deb
work="$(mktemp -d /tmp/quavera-package.XXXXXX)"
chmod 755 "$work" # apt's sandbox user reads the package from here
app_pid="" installed=0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo -n)

# shellcheck source=../support/window-check.sh
. "$support/window-check.sh"
remove_package() {
    # apt waits for a package manager that runs meanwhile; dpkg alone would give up at once.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=120 \
        purge quavera >"$work/purge.log" 2>&1
}
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    app_pid="" # ended before the package goes
    [ "$installed" = 1 ] && remove_package
    clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"
}
trap cleanup EXIT
trap 'exit 143' TERM # stopped or interrupted, the script still removes the package
trap 'exit 130' INT

[ ${#sudo[@]} = 0 ] || sudo -n true 2>/dev/null || fail "needs root, or sudo without a password"
require_tools cpack lintian apt-get dpkg-deb Xvfb xdotool import

# One package test at a time on this machine; the lock goes with the script. Every wait
# here is bounded, well inside the test's timeout, so that the script always gets to
# remove the package itself.
exec 9>/tmp/quavera-package-test.lock
flock -w 120 9 || fail "another package test holds /tmp/quavera-package-test.lock"
state="$(dpkg-query -W -f='${db:Status-Status}' quavera 2>/dev/null)"
[ -z "$state" ] || [ "$state" = not-installed ] \
    || fail "a quavera package is on this machine already ($state); the test leaves it alone"

# --- The package ---
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/deb/$deb_name"
[ -f "$deb" ] || fail "cpack made no $deb_name: $(ls "$work/deb")"
lintian_out="$(lintian --fail-on error,warning "$deb" 2>&1)" \
    || fail "lintian: $lintian_out"
grep -E '^[EW]:' <<<"$lintian_out" && fail "lintian reports errors or warnings"
depends="$(dpkg-deb -f "$deb" Depends)" recommends="$(dpkg-deb -f "$deb" Recommends)"
for package in fonts-dejavu-core fonts-liberation2 libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
grep -qE '(^|, )pipewire-pulse \| pulseaudio(,|$)' <<<"$recommends" \
    || fail "Recommends lacks pipewire-pulse | pulseaudio: $recommends"
grep -qE 'pulseaudio|pipewire' <<<"$depends" && fail "Depends names an audio server: $depends"
echo "package: $(stat -c %s "$deb") bytes; Depends: $depends; Recommends: $recommends"

# --- Installed with apt: quavera alone, or nothing ---
apt_options=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=120)
"${sudo[@]}" apt-get -s "${apt_options[@]}" install "$deb" >"$work/simulate.log" 2>&1 \
    || { cat "$work/simulate.log" >&2; fail "apt cannot install the package here"; }
others="$(grep '^Inst ' "$work/simulate.log" | grep -v '^Inst quavera ')"
[ -z "$others" ] || fail "installing would add other packages to this machine: $others"
listing="$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$')"
absent_before="$(while read -r path; do [ -e "$path" ] || echo "$path"; done <<<"$listing")"
while read -r path; do
    [ -e "$path" ] && [ ! -d "$path" ] && fail "$path exists already; installing would replace it"
done <<<"$listing"
# Anything named after the program under the prefix, before and after: the same.
named_before="$(find /usr -xdev -iname '*quavera*' 2>/dev/null | sort)"
installed=1
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install "$deb" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
[ "$(command -v quavera)" = /usr/bin/quavera ] || fail "quavera on PATH is $(command -v quavera)"

# --- A private X server and a private audio server: bin 64 at 11025 Hz ---
env_lines="$("$private_x" start "$work/x")" || fail "the X server did not start"
import_env "$env_lines"
env_lines="$("$private_pulse" start "$work/pulse" 1378.125)" || fail "the audio server did not start"
import_env "$env_lines"

# --- The installed program, started from PATH in a folder of its own ---
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec quavera) >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window --pid "$app_pid"
shot() { import -window root "$work/$1.png" || fail "no screenshot"; }
picture_ok() { [ "$(value name_pixels "$result")" -ge 300 ]; }
check startup picture picture_ok "Start-up" "the start-up picture does not show"

click 175 233 # "Frequency"
click 176 319 # "11025 Hz"
click 93 395  # "Start"
stream=""
for _ in $(seq 50); do
    stream="$(pactl list source-outputs 2>/dev/null)"
    grep -q "application.process.id = \"$app_pid\"" <<<"$stream" && break
    sleep 0.1
done
grep -q "application.process.id = \"$app_pid\"" <<<"$stream" || fail "no recording stream of the program on the server"
grep -q 'Sample Spec[a-z]*: u8 1ch 11025Hz' <<<"$stream" \
    || fail "the stream is not 8-bit mono at 11025 Hz: $(grep 'Sample Spec' <<<"$stream")"
# 1378.125 Hz is bin 64 of 512 points at 11025 samples a second: column 65.
spectrum_ok() { p="$(value peak_column "$result")"; [ -n "$p" ] && [ "$p" -ge 64 ] && [ "$p" -le 66 ] && [ "$(value peak_row "$result")" -le 110 ]; }
check frequency spectrum spectrum_ok "Frequency at 11025 Hz, 1378.125 Hz tone" \
    "the spectrum does not peak at column 65"
echo "recording: $(grep -o 'u8 1ch 11025Hz' <<<"$stream"); plot: $result"

menu_item f e
ends_with_status_0

# --- Removed: nothing left behind ---
installed=0
remove_package || { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
left="$(dpkg -L quavera 2>/dev/null)"
[ -z "$left" ] || fail "dpkg still lists files of quavera: $left"
while read -r path; do
    [ -e "$path" ] && fail "$path is left behind"
done <<<"$absent_before"
named_after="$(find /usr -xdev -iname '*quavera*' 2>/dev/null | sort)"
[ "$named_after" = "$named_before" ] \
    || fail "left under /usr: $(comm -13 <(echo "$named_before") <(echo "$named_after"))"
echo "1 passed, 0 failed"
