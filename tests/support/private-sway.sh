#!/usr/bin/env bash
# A private headless Wayland compositor for tests: sway on wlroots' headless backend with
# the pixman renderer (no GPU, no input device, no real display), its own runtime folder,
# never the user's session. sway refuses to run as root, so as root it runs as an
# unprivileged test user, created if missing; as anyone else it runs as that user.
#
#   private-sway.sh start DIR [USER]   start sway living in DIR (created if needed; USER
#                                      defaults to quavera-test); prints the environment a
#                                      client needs as NAME=VALUE lines (XDG_RUNTIME_DIR,
#                                      WAYLAND_DISPLAY, SWAYSOCK). Exit 1 on failure
#                                      (bounded waits; the log is DIR/sway.log)
#   private-sway.sh run DIR COMMAND... run COMMAND as sway's user in that environment only
#                                      (wtype, grim, swaymsg, a Qt program with
#                                      QT_QPA_PLATFORM=wayland); its exit status is COMMAND's
#   private-sway.sh stop DIR           stop sway and remove DIR
#
# The runtime folder DIR/runtime belongs to sway's user; files meant for it elsewhere (a
# program, an audio server's socket) must be readable by that user.
set -uo pipefail

die() { echo "private-sway: $*" >&2; exit 1; }
self="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|run|stop DIR [USER | COMMAND...]"

runtime="$dir/runtime"

# Runs "$@" as sway's user with only the compositor's environment.
as_user() {
    local user; user="$(cat "$dir/user")" || die "no compositor in $dir"
    local home; home="$(getent passwd "$user" | cut -d: -f6)"
    # What a program remembers stays in the runtime folder, not in the user's home.
    local env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" LANG=C.UTF-8
               XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config")
    # The compositor itself starts without these (sway takes a SWAYSOCK it finds as the
    # path to listen on).
    local display socket
    display="$(cat "$dir/display" 2>/dev/null)"
    socket="$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)"
    [ -n "$display" ] && env+=(WAYLAND_DISPLAY="$display")
    [ -n "$socket" ] && env+=(SWAYSOCK="$socket")
    if [ "$(id -u)" = 0 ]; then
        runuser -u "$user" -- "${env[@]}" "$@"
    else
        "${env[@]}" "$@"
    fi
}

case "$cmd" in
start)
    for tool in sway swaymsg; do command -v "$tool" >/dev/null || die "$tool is missing"; done
    if [ "$(id -u)" = 0 ]; then
        user="${3:-quavera-test}"
        # Two tests may race to create the user: whoever loses finds it there.
        id -u "$user" >/dev/null 2>&1 \
            || useradd --create-home --user-group --shell /usr/sbin/nologin "$user" 2>/dev/null \
            || id -u "$user" >/dev/null 2>&1 || die "cannot create the user $user"
    else
        user="$(id -un)"
    fi
    mkdir -p "$runtime" && chmod 755 "$dir" && chmod 700 "$runtime" || die "cannot make $dir"
    dir="$(cd "$dir" && pwd)" runtime="$dir/runtime"
    [ "$(id -u)" = 0 ] && chown "$user" "$runtime"
    echo "$user" >"$dir/user"
    printf 'output HEADLESS-1 resolution 1024x768\n' >"$dir/sway.conf"
    chmod 644 "$dir/sway.conf"
    setsid "$self" run-compositor "$dir" >"$dir/sway.log" 2>&1 &
    echo $! >"$dir/sway.pid"
    up=0
    for _ in $(seq 100); do
        display=""
        for socket in "$runtime"/wayland-*; do
            case "$socket" in *.lock) ;; *) [ -e "$socket" ] && { display="${socket##*/}"; break; } ;; esac
        done
        if [ -n "$display" ] && ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1; then
            echo "$display" >"$dir/display"
            as_user swaymsg -t get_outputs >/dev/null 2>&1 && { up=1; break; }
        fi
        kill -0 "$(cat "$dir/sway.pid")" 2>/dev/null || break
        sleep 0.1
    done
    [ "$up" = 1 ] || { tail -n 5 "$dir/sway.log" >&2; die "sway did not start"; }
    echo "XDG_RUNTIME_DIR=$runtime"
    echo "WAYLAND_DISPLAY=$display"
    echo "SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock | head -n 1)"
    ;;
run-compositor) # the compositor's own process, in the group that stop kills
    as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$dir/sway.conf"
    ;;
run)
    shift 2
    as_user "$@"
    ;;
stop)
    if [ -f "$dir/sway.pid" ]; then
        kill -KILL -- "-$(cat "$dir/sway.pid")" 2>/dev/null
        rm -f "$dir/sway.pid"
    fi
    case "$dir" in /tmp/*|/var/tmp/*|"${TMPDIR:-/tmp}"/*) rm -rf "$dir" ;; esac
    ;;
*) die "unknown command $cmd" ;;
esac
