#!/usr/bin/env bash
# A private X server (Xvfb) for tests and benchmarks: never touches the user's display.
#
#   private-x.sh start DIR [WxHxD]   start a server living in DIR (created if needed), screen
#                                    WxHxD (default 1024x768x24), no TCP; prints the
#                                    environment a client needs as NAME=VALUE lines (DISPLAY,
#                                    QT_QPA_PLATFORM=xcb, and XDG_CONFIG_HOME=DIR/config, so
#                                    that what the program remembers stays with the server).
#                                    Exit 1 when it does not come up within 10 s (its log is
#                                    DIR/xvfb.log).
#   private-x.sh env DIR             print those NAME=VALUE lines again
#   private-x.sh stop DIR            stop the server and remove DIR
#   private-x.sh run COMMAND...      run COMMAND on a server of its own, stopped afterwards;
#                                    COMMAND's exit status, or 1 when the server did not start;
#                                    its screen WxHxD from QUAVERA_X_SCREEN where that is set
#
# Use in a shell:  eval "$(tests/support/private-x.sh start /tmp/x.$$ | sed 's/^/export /')"
set -uo pipefail
# shellcheck source=env-lines.sh
. "$(dirname "${BASH_SOURCE[0]}")/env-lines.sh"

die() { echo "private-x: $*" >&2; exit 1; }

print_env() {
    echo "DISPLAY=:$(head -n 1 "$1/display")"
    echo "QT_QPA_PLATFORM=xcb"
    echo "XDG_CONFIG_HOME=$1/config"
}

start() { # dir [screen]
    local dir="$1" screen="${2:-1024x768x24}"
    command -v Xvfb >/dev/null || die "Xvfb is needed"
    mkdir -p "$dir" && chmod 700 "$dir" || die "cannot make $dir"
    rm -f "$dir/display"
    # -displayfd: the server picks a free display and writes its number once it accepts.
    # -noreset: by default the server resets when its last client leaves, and drops a client
    # whose connection arrives during the reset ("no display could be opened" at random).
    setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/server.pid"
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$dir/display" ] || { tail -5 "$dir/xvfb.log" >&2; die "Xvfb did not start"; }
    print_env "$dir"
}

stop() { # dir
    local dir="$1"
    if [ -f "$dir/server.pid" ]; then
        local pid; pid="$(cat "$dir/server.pid")"
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -KILL "$pid" 2>/dev/null
    fi
    case "$dir" in /tmp/*|/var/tmp/*|"${TMPDIR:-/tmp}"/*) rm -rf "$dir" ;; esac
}

cmd="${1:-}"
case "$cmd" in
start) [ -n "${2:-}" ] || die "usage: $0 start DIR [WxHxD]"; start "$2" "${3:-}" ;;
env) [ -n "${2:-}" ] || die "usage: $0 env DIR"; print_env "$2" ;;
stop) [ -n "${2:-}" ] || die "usage: $0 stop DIR"; stop "$2" ;;
run)
    shift
    [ $# -gt 0 ] || die "usage: $0 run COMMAND..."
    dir="$(mktemp -d /tmp/quavera-x.XXXXXX)" || die "cannot make a temporary folder"
    trap 'stop "$dir"' EXIT
    env_lines="$(start "$dir" "${QUAVERA_X_SCREEN:-}")" || exit 1
    import_env "$env_lines"
    "$@"
    ;;
*) die "usage: $0 start|env|stop DIR, or run COMMAND..." ;;
esac
