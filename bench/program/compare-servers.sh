#!/usr/bin/env bash
# What the program sees of each audio server a desktop may run: PulseAudio and PipeWire
# (its pulse server), each private (tests/support/private-*.sh), measured through
# bench/program's probe, the program with counters on its data event, on the offscreen
# platform. Per server, one line per figure:
#   - block timing while recording steadily: the interval between blocks (mean, median,
#     99th percentile, largest, standard deviation) at 44100 Hz "Frequency" (512-byte
#     blocks, 11.6 ms) and 22050 Hz "Time" (2048-byte blocks, 92.9 ms);
#   - the delay from "Start" to the first block, in fresh processes;
#   - what the recording does when the source (and its sink) goes away for 2 s and comes
#     back, when the default source changes to another while recording, when the source is
#     suspended for 2 s, when the server is stopped (SIGSTOP) for 2 s, and when it is killed
#     and started again.
#
#   compare-servers.sh BUILD_DIR [pulseaudio|pipewire ...]
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../tests/support/env-lines.sh
. "$root/tests/support/env-lines.sh"
build="$1"; shift
servers=("$@"); [ "${#servers[@]}" -gt 0 ] || servers=(pulseaudio pipewire)
probe="$build/quavera_probe"
[ -x "$probe" ] || { echo "compare-servers: $probe is not built" >&2; exit 1; }

work="$(mktemp -d /tmp/quavera-servers.XXXXXX)"
helper="" other_pid=""
cleanup() {
    [ -n "$other_pid" ] && kill -KILL -- "-$other_pid" 2>/dev/null
    [ -n "$helper" ] && "$helper" stop "$work/server" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
die() { echo "compare-servers: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
main_tone=2756.25  # bin 32 at 44100 per second
other_tone=5512.5  # bin 64 at 44100 per second

start_server() {
    local lines
    lines="$("$helper" start "$work/server" "$main_tone")" || die "the $server server did not start"
    import_env "$lines"
}
pactl_() { timeout 5 pactl "$@" >/dev/null || die "pactl $* failed on $server"; }
load_source() {
    pactl_ load-module module-null-sink sink_name=test
    pactl_ load-module module-remap-source master=test.monitor source_name=testmic
    pactl_ set-default-source testmic
    "$helper" tone "$work/server" "$main_tone"
}
# Runs the probe for `seconds` while `events` (a function) runs beside it; the probe's
# counts land in $work/counts, each block's arrival (ns from the first) in $work/arrivals.
probe_with() { # seconds mode rate events [probe options...]
    local seconds="$1" mode="$2" rate="$3" events="$4"; shift 4
    "$probe" --mode "$mode" --rate "$rate" --seconds "$seconds" --arrivals "$work/arrivals" "$@" \
        >"$work/counts" 2>"$work/probe.err" &
    local pid=$!
    "$events"
    wait "$pid" || die "the probe failed on $server: $(tail -n 3 "$work/probe.err")"
}
count() { sed -n "s/^$1=//p" "$work/counts"; }
none() { :; }

# Interval statistics of the arrivals, in ms, leaving out the first (the device starting).
intervals() {
    awk 'NR > 1 { d = ($1 - prev) / 1e6; print d } { prev = $1 }' "$work/arrivals" | sort -n \
        | awk '{ v[NR] = $1; s += $1; q += $1 * $1 }
               END { if (NR < 2) { print "no blocks"; exit }
                     m = s / NR; sd = sqrt(q / NR - m * m); if (sd != sd) sd = 0
                     p = int(NR * 0.99) + 1; if (p > NR) p = NR
                     printf "mean %.2f median %.2f p99 %.2f max %.2f sd %.2f ms (%d intervals)",
                            m, v[int(NR / 2) + 1], v[p], v[NR], sd, NR }'
}
# The longest gap between blocks, the blocks after it, and when the last block came (s
# after the first; the fault comes about 2 s after the first block).
gap() {
    awk 'NR > 1 { d = ($1 - prev) / 1e6; if (d > g) { g = d; at = NR } } { prev = $1 }
         END { printf "longest gap %.0f ms, then %d blocks; last block at %.1f s",
                      g, at ? NR - at + 1 : 0, prev / 1e9 }' "$work/arrivals"
}

for server in "${servers[@]}"; do
    case "$server" in
    pulseaudio) helper="$root/tests/support/private-pulse.sh" ;;
    pipewire) helper="$root/tests/support/private-pipewire.sh" ;;
    *) die "unknown server $server" ;;
    esac
    start_server
    echo "== $server ($(timeout 5 pactl info | sed -n 's/^Server Name: //p'))"

    for run in "Frequency:44100 Hz" "Time:22050 Hz"; do
        probe_with 10 "${run%%:*}" "${run#*:}" none
        echo "steady ${run%%:*} ${run#*:}, $(count block_bytes)-byte blocks: $(intervals);" \
             "lost $(count driver_lost_bytes) bytes"
    done

    delays=()
    for _ in 1 2 3 4 5; do
        probe_with 1.5 Frequency "44100 Hz" none
        delays+=("$(count first_block_after_start_ms)")
    done
    echo "first block after Start, 5 fresh processes: ${delays[*]} ms"

    source_gone() {
        sleep 2
        pactl_ unload-module module-remap-source
        pactl_ unload-module module-null-sink
        sleep 2
        load_source
    }
    probe_with 7 Frequency "44100 Hz" source_gone
    echo "source and sink gone for 2 s while recording: $(gap)"

    # A second input with a tone of its own; the default moves to it while recording.
    pactl_ load-module module-null-sink sink_name=other
    pactl_ load-module module-remap-source master=other.monitor source_name=othermic
    other_pid="$( (setsid bash -c "sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw - synth 600 \
        sine $other_tone vol 0.5 | pacat --raw --rate=44100 --channels=2 --format=s16le \
        --latency-msec=20 -d other" >/dev/null 2>&1 & echo $!) )"
    default_moves() {
        sleep 2
        pactl_ set-default-source othermic
        sleep 1
        timeout 5 pactl list short source-outputs >"$work/outputs"
    }
    probe_with 5 Frequency "44100 Hz" default_moves --onset-bin 64
    other_index="$(timeout 5 pactl list short sources | awk '$2 == "othermic" { print $1 }')"
    moved=no; grep -q '^drawn ' "$work/counts" && moved=yes
    on_other=no; awk -v i="$other_index" '$2 == i { found = 1 } END { exit !found }' "$work/outputs" && on_other=yes
    echo "default source changed while recording: the other input's tone drawn: $moved;" \
         "stream on the new default by the server's list: $on_other"
    kill -KILL -- "-$other_pid" 2>/dev/null; other_pid=""
    pactl_ set-default-source testmic

    suspended() {
        sleep 2
        pactl_ suspend-source testmic 1
        sleep 2
        pactl_ suspend-source testmic 0
    }
    probe_with 7 Frequency "44100 Hz" suspended
    echo "source suspended for 2 s while recording: $(gap)"

    stalled() {
        sleep 2
        "$helper" stall "$work/server"
        sleep 2
        "$helper" resume "$work/server"
    }
    probe_with 7 Frequency "44100 Hz" stalled
    missing="$(awk 'END { m = prev / 1e9 * 44100 / 512 + 1 - NR; printf "%d", m < 0 ? -int(-m + 0.5) : int(m + 0.5) } { prev = $1 }' "$work/arrivals")"
    echo "server stopped (SIGSTOP) for 2 s while recording: $(gap); blocks missing from" \
         "the recording's span: $missing (2 s are 172)"

    server_restarts() {
        sleep 2
        "$helper" kill "$work/server"
        sleep 1
        start_server
    }
    probe_with 9 Frequency "44100 Hz" server_restarts
    echo "server killed, started again 1 s later: $(gap)"

    "$helper" stop "$work/server" >/dev/null 2>&1
    echo
done
