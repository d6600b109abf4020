#!/usr/bin/env bash
# A private PulseAudio server for tests: never touches the user's session or a real device.
#
#   private-pulse.sh start DIR [TONE_HZ]  start a server living in DIR (created if needed):
#                                         null sink "test", source "testmic" (a remap of
#                                         test.monitor) as the default source, and a sine of
#                                         TONE_HZ (default 1000, 0 = silence) played into
#                                         "test". Prints the environment a client needs as
#                                         NAME=VALUE lines. Exit 1 on failure (bounded waits;
#                                         the server's log is DIR/pa.log).
#   private-pulse.sh env DIR              print those NAME=VALUE lines again
#   private-pulse.sh tone DIR HZ          play a sine of HZ instead (0 = silence)
#   private-pulse.sh remove-source DIR    unload "testmic" and the sink it carries (the
#                                         recording device goes away, with nowhere for the
#                                         server to move a stream to)
#   private-pulse.sh restore-source DIR [HZ]  bring both back as at start, the default
#                                         source again, with a sine of HZ (default 1000)
#   private-pulse.sh add-source DIR NAME HZ [DESCRIPTION]  one more input: source NAME
#                                         carrying the sound of its own null sink "NAME_sink",
#                                         into which a sine of HZ plays; the default source
#                                         stays as it was. With DESCRIPTION the source is
#                                         described so, and its sink "DESCRIPTION sink" (whose
#                                         monitor is then "Monitor of DESCRIPTION sink")
#   private-pulse.sh float-source DIR NAME RATE CHANNELS FILE [LATENCY_MS]  an input
#                                         carrying 32-bit float end to end: the null sink
#                                         "NAME_sink" and the source NAME in float32le at RATE
#                                         Hz with CHANNELS, FILE (raw float32le frames of that
#                                         spec) played into the sink over and over, with the
#                                         player's latency (default 20 ms); the default stays
#   private-pulse.sh drop-source DIR NAME  take that input away again: its source, its sink
#                                         and its tone
#   private-pulse.sh default-source DIR NAME  make NAME the default source (waits, at most
#                                         5 s, until the server reports it so)
#   private-pulse.sh stall DIR            stop the server's processes (SIGSTOP): it keeps its
#                                         socket and its clients but answers nothing
#   private-pulse.sh resume DIR           let them run on (SIGCONT)
#   private-pulse.sh kill DIR             kill the server at once (the server goes away);
#                                         "start DIR" brings it back on the same socket
#   private-pulse.sh stop DIR             stop the tone and the server and remove DIR
#
# The tones are played with 20 ms queued on the server, so that a change of tone is heard at
# once. QUAVERA_TONE_QUEUE_MS=2000 queues two seconds instead: the player may then be held up
# that long (a loaded machine) before the tone skips, and a new tone still starts at once
# (the old player's stream goes with its queue).
#
# Use in a shell:  eval "$(tests/support/private-pulse.sh start /tmp/pa.$$ 440 | sed 's/^/export /')"
# Then pactl, parec and the program use the private server only.
# Other faults to inject with pactl: suspend-source testmic 1.
set -uo pipefail

die() { echo "private-pulse: $*" >&2; exit 1; }
# shellcheck source=pulse-server.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pulse-server.sh"

cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|env|tone|kill|stop DIR [HZ]"

print_env() {
    echo "XDG_RUNTIME_DIR=$dir"
    echo "PULSE_SERVER=unix:$dir/pulse/native"
    echo "PULSE_CLIENTCONFIG=$dir/client.conf"
}

use_env() {
    export XDG_RUNTIME_DIR="$dir" PULSE_SERVER="unix:$dir/pulse/native" \
           PULSE_CLIENTCONFIG="$dir/client.conf" HOME="$dir"
}

# Whether a process of the group still runs (zombies waiting to be reaped do not count).
group_alive() { # pgid
    local p
    for p in $(pgrep -g "$1"); do
        [ "$(cut -d' ' -f3 "/proc/$p/stat" 2>/dev/null)" = Z ] || return 0
    done
    return 1
}

# Kills the process group (each was started with setsid) and waits, at most 5 s, for it to
# go. SIGKILL: the server and the player are throwaway, and both linger on SIGTERM.
kill_group() { # pid file
    [ -f "$1" ] || return 0
    local pid; pid="$(cat "$1")"; rm -f "$1"
    kill -KILL -- "-$pid" 2>/dev/null
    for _ in $(seq 50); do group_alive "$pid" || return 0; sleep 0.05; done
    return 0
}

start_tone() { # hz [sink [pid file]]
    local sink="${2:-test}" pidfile="${3:-$dir/tone.pid}"
    kill_group "$pidfile"
    [ "$1" = 0 ] && return 0
    use_env
    setsid bash -c "sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw - synth 36000 sine $1 vol 0.5 \
        | pacat --raw --rate=44100 --channels=2 --format=s16le --latency-msec=${QUAVERA_TONE_QUEUE_MS:-20} -d $sink" \
        >/dev/null 2>>"$dir/tone.log" &
    echo $! >"$pidfile"
}

# The null sink "test" and the default source "testmic" carrying its sound.
add_source() { load_test_source && set_default_source testmic; }

case "$cmd" in
start)
    hz="${3:-1000}"
    mkdir -p "$dir" && chmod 700 "$dir" || die "cannot make $dir"
    dir="$(cd "$dir" && pwd)"
    command -v pulseaudio >/dev/null && command -v pactl >/dev/null \
        && command -v pacat >/dev/null && command -v sox >/dev/null \
        || die "pulseaudio, pulseaudio-utils and sox are needed"
    printf 'autospawn = no\n' >"$dir/client.conf"
    use_env
    mkdir -p "$dir/pulse"
    setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=no --disable-shm=yes \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" \
        --log-target="file:$dir/pa.log" >/dev/null 2>&1 &
    echo $! >"$dir/server.pid"
    server_answers "$dir/server.pid" \
        || { tail -5 "$dir/pa.log" >&2 2>/dev/null; die "the server did not start"; }
    add_source || die "could not set up the sink and the source"
    start_tone "$hz"
    # The first client of a fresh remapped source waits about a second for data: take it.
    timeout 5 parec -d testmic --raw --latency-msec=20 2>/dev/null | head -c 4096 >/dev/null
    print_env
    ;;
env) print_env ;;
tone) start_tone "${3:-1000}" ;;
remove-source)
    use_env
    timeout 5 pactl unload-module module-remap-source && timeout 5 pactl unload-module module-null-sink \
        || die "could not remove the source"
    ;;
restore-source)
    use_env
    add_source || die "could not bring the source back"
    start_tone "${3:-1000}"
    ;;
add-source)
    name="${3:?add-source needs a name}"
    described=()
    if [ -n "${5:-}" ]; then
        sink_description=(sink_properties="'device.description=\"$5 sink\"'")
        described=(source_properties="'device.description=\"$5\"'")
    else
        sink_description=()
    fi
    use_env
    timeout 5 pactl load-module module-null-sink sink_name="${name}_sink" "${sink_description[@]}" >/dev/null \
        && timeout 5 pactl load-module module-remap-source master="${name}_sink.monitor" \
               source_name="$name" "${described[@]}" >/dev/null \
        || die "could not add the source $name"
    start_tone "${4:-1000}" "${name}_sink" "$dir/tone-$name.pid"
    timeout 5 parec -d "$name" --raw --latency-msec=20 2>/dev/null | head -c 4096 >/dev/null || true
    ;;
float-source)
    name="${3:?float-source needs a name}" rate="${4:?and a rate}" channels="${5:?and channels}"
    file="${6:?and a file}" latency="${7:-20}"
    spec=(format=float32le rate="$rate" channels="$channels")
    use_env
    timeout 5 pactl load-module module-null-sink sink_name="${name}_sink" "${spec[@]}" >/dev/null \
        && timeout 5 pactl load-module module-remap-source master="${name}_sink.monitor" \
               source_name="$name" "${spec[@]}" >/dev/null \
        || die "could not add the float source $name"
    kill_group "$dir/tone-$name.pid"
    setsid bash -c "while cat '$file'; do :; done | pacat --raw --rate=$rate --channels=$channels \
        --format=float32le --latency-msec=$latency -d ${name}_sink" >/dev/null 2>>"$dir/tone.log" &
    echo $! >"$dir/tone-$name.pid"
    timeout 5 parec -d "$name" --raw --latency-msec=20 2>/dev/null | head -c 4096 >/dev/null || true
    ;;
drop-source)
    name="${3:?drop-source needs a name}"
    use_env
    kill_group "$dir/tone-$name.pid"
    modules="$(timeout 5 pactl list short modules)" || die "the server does not answer"
    for module in $(echo "$modules" | awk -v s="source_name=$name" -v k="sink_name=${name}_sink" \
            '{ for (i = 3; i <= NF; i++) if ($i == s || $i == k) { print $1; break } }' | sort -rn); do
        timeout 5 pactl unload-module "$module" || die "could not unload module $module"
    done
    ;;
default-source)
    name="${3:?default-source needs a name}"
    use_env
    set_default_source "$name" || die "the server did not take $name as the default source"
    ;;
stall|resume)
    signal=STOP; [ "$cmd" = resume ] && signal=CONT
    kill -"$signal" -- "-$(cat "$dir/server.pid")" || die "no server to $cmd"
    ;;
kill)
    kill_group "$dir/server.pid"
    rm -f "$dir/pulse/native"
    ;;
stop)
    for tone in "$dir"/tone*.pid; do kill_group "$tone"; done
    kill_group "$dir/server.pid"
    case "$dir" in /tmp/*|/var/tmp/*|"${TMPDIR:-/tmp}"/*) rm -rf "$dir" ;; esac
    ;;
*) die "unknown command $cmd" ;;
esac
