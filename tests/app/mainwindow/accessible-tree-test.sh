#!/usr/bin/env bash
# The program as a screen reader sees it: on a private X server, with a private session bus
# whose accessibility bus is launched and switched on before the program starts, and a
# private audio server playing a tone. accessible-tree-check.py reads the program's tree
# through AT-SPI, drives it by the controls' actions and checks the names, roles,
# descriptions and values it finds. Fails when a server cannot start.
#
#   accessible-tree-test.sh QUAVERA
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
check="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/accessible-tree-check.py"
quavera="$1"
private_x="$support/private-x.sh" private_pulse="$support/private-pulse.sh"
work="$(mktemp -d /tmp/quavera-accessible.XXXXXX)"
app_pid="" bus_pid="" launcher_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    app_pid=""
    # The registry the bus started leaves with the bus; the launcher takes its own bus along.
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    clean_up "$private_pulse" "$work/pulse" "$private_x" "$work/x"
}
trap cleanup EXIT
# Another python3 first on PATH may lack the module.
python=/usr/bin/python3
require_tools Xvfb xdotool dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher "$python"
"$python" -c 'import pyatspi' 2>/dev/null || fail "$python has no pyatspi (python3-pyatspi)"

env_lines="$("$private_x" start "$work/x")" || fail "the X server did not start"
import_env "$env_lines"
# 2756.25 Hz: bin 64 of a spectrum at 22050 samples a second.
env_lines="$("$private_pulse" start "$work/pulse" 2756.25)" || fail "the audio server did not start"
import_env "$env_lines"

# A session bus of the test's own, then the accessibility bus, switched on. Without the
# launcher and IsEnabled the registry lists no application at all, and nothing says why.
mkfifo "$work/bus-address"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" >"$work/bus.log" 2>&1 &
bus_pid=$!
read -r -t 10 address <"$work/bus-address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="$address"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
launcher_pid=$!
enabled=0
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null 2>&1 && { enabled=1; break; }
    sleep 0.1
done
[ "$enabled" = 1 ] || { cat "$work/launcher.log" >&2; fail "the accessibility bus did not come up"; }

QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quavera" >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window
"$python" "$check" || { cat "$work/quavera.log" >&2; fail "the accessible tree"; }
