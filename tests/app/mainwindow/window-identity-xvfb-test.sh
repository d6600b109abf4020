#!/usr/bin/env bash
# What docks, task bars and window switchers on X read from the program's windows: WM_CLASS,
# by which they find the desktop entry (its StartupWMClass), and the icons of _NET_WM_ICON.
# On a private X server, for the main window and the About box: WM_CLASS is "quavera",
# "quavera" and its class is the entry's StartupWMClass; the icons come in 16, 32, 48, 64,
# 128 and 256 pixels, the two small ones the window's pixel designs and the larger ones the
# desktop icons drawn from the scalable design, pixel for pixel. No audio server is needed:
# the program is pointed at one that does not exist.
#
#   window-identity-xvfb-test.sh QUAVERA SOURCE_DIR BUILD_DIR
set -uo pipefail

support="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)"
quavera="$1" source="$2" build="$3"
private_x="$support/private-x.sh"
work="$(mktemp -d /tmp/quavera-identity.XXXXXX)"
app_pid=""

# shellcheck source=../../support/window-check.sh
. "$support/window-check.sh"
trap 'clean_up "$private_x" "$work/x"' EXIT
require_tools Xvfb xdotool xprop convert /usr/bin/python3

entry="$source/packaging/org.quavera.Quavera.desktop"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ "$wm_class" = quavera ] || fail "the desktop entry's StartupWMClass is '$wm_class', not quavera"

env_lines="$("$private_x" start "$work/x")" || fail "the X server did not start"
import_env "$env_lines"
PULSE_SERVER="unix:$work/no-server" "$quavera" >"$work/quavera.log" 2>&1 &
app_pid=$!
find_window

# The icons of _NET_WM_ICON, each compared with the picture it must be: "SIZE FILE" lines.
icon_designs() {
    echo "16 $source/app/mainwindow/resources/icon16.png"
    echo "32 $source/app/mainwindow/resources/icon32.png"
    for size in 48 64 128 256; do
        echo "$size $build/packaging/icons/$size/org.quavera.Quavera.png"
    done
}
check_window() { # label window
    local label="$1" id="$2" class
    class="$(xprop -id "$id" WM_CLASS)"
    [ "$class" = 'WM_CLASS(STRING) = "quavera", "quavera"' ] || fail "$label: $class"
    # xprop reads only the first 250000 bytes of a property unless told otherwise.
    xprop -len 4000000 -id "$id" -notype 32c _NET_WM_ICON >"$work/icons.txt" || fail "$label: no _NET_WM_ICON"
    icon_designs >"$work/designs.txt"
    /usr/bin/python3 - "$work/icons.txt" "$work/designs.txt" "$label" <<'EOF' || exit 1
import subprocess, sys
text = open(sys.argv[1]).read()
designs = [line.split() for line in open(sys.argv[2]) if line.strip()]
label = sys.argv[3]
if "=" not in text:
    sys.exit(f"FAIL: {label}: _NET_WM_ICON is empty: {text.strip()}")
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
icons = {}
i = 0
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    icons[(w, h)] = values[i + 2:i + 2 + w * h]
    i += 2 + w * h
expected = [(int(size), int(size)) for size, _ in designs]
if sorted(icons) != sorted(expected):
    sys.exit(f"FAIL: {label}: the icons are {sorted(icons)}, not {expected}")
for size, path in designs:
    n = int(size)
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    want = [(rgba[k + 3] << 24) | (rgba[k] << 16) | (rgba[k + 1] << 8) | rgba[k + 2]
            for k in range(0, len(rgba), 4)]
    got = icons[(n, n)]
    if len(got) != len(want):
        sys.exit(f"FAIL: {label}: the {n} px icon holds {len(got)} pixels, not {len(want)}")
    differing = sum(1 for a, b in zip(got, want) if a != b)
    if differing:
        sys.exit(f"FAIL: {label}: the {n} px icon differs from {path} in {differing} of {n * n} pixels")
print(f"{label}: WM_CLASS quavera, quavera; icons " + ", ".join(f"{w}x{h}" for w, h in sorted(icons))
      + ", each the pixels of its design")
EOF
}
check_window "main window" "$window"

open_about_box
check_window "About box" "$about"
echo "1 passed, 0 failed"
