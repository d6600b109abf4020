#!/usr/bin/env bash
# The whole program's figures with real capture, measured on build/quavera, on the probe
# beside it (the same program with counters on its data event) and on the floor program
# (bench_floor: the same job with nothing but libpulse and xcb), against a private
# PulseAudio server playing a tone into the recording input, a private Xvfb and, for the
# Wayland figures, a private headless sway. All are started here and stopped on exit.
# Prints one line per figure with its target; the arithmetic is stats.awk's.
#
#   bench-program.sh BUILD_DIR [--cpu-seconds=30] [--run-seconds=60] [--bursts=20] [--startups=10]
#                    [--present-runs=3] [--present-seconds=12] [--load-seconds=30] [--float-seconds=600]
#                    [--figures=startup,cpu,lost,loaded,present,threads,wayland,latency,meter,float,peaks,spectrogram]
#                    [--spectrogram-seconds=600]
#
# The defaults are the figures' own; shorter values, or some of the figures only, are for
# trying things out.
#
# A figure of a program mode of its own (an option of build/quavera, say): a block
# `if wanted NAME; then ...; fi` that calls measure_run MODE SECONDS 0 OPTION... and prints
# with figure; NAME goes into the default --figures list.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: bench-program.sh BUILD_DIR [options]}"; shift
cpu_seconds=30 run_seconds=60 bursts=20 startups=10 load_seconds=30
present_runs=3 present_seconds=12 float_seconds=600
figures=startup,cpu,lost,loaded,present,threads,wayland,latency,meter,float,peaks,spectrogram
spectrogram_seconds=600
for arg in "$@"; do
    case "$arg" in
    --cpu-seconds=*) cpu_seconds="${arg#*=}" ;;
    --run-seconds=*) run_seconds="${arg#*=}" ;;
    --bursts=*) bursts="${arg#*=}" ;;
    --startups=*) startups="${arg#*=}" ;;
    --figures=*) figures="${arg#*=}" ;;
    --present-runs=*) present_runs="${arg#*=}" ;;
    --present-seconds=*) present_seconds="${arg#*=}" ;;
    --load-seconds=*) load_seconds="${arg#*=}" ;;
    --float-seconds=*) float_seconds="${arg#*=}" ;;
    --spectrogram-seconds=*) spectrogram_seconds="${arg#*=}" ;;
    *) echo "bench-program: unknown option $arg" >&2; exit 2 ;;
    esac
done
wanted() { [[ ",$figures," == *",$1,"* ]]; }

# The program alone at 44100 Hz "Frequency" with the 100 ms player, median of these
# side-by-side runs, before its presents rode on the blocks (21 December 2026): what
# program + X server now is to stay below.
before_program=2.90
# The figures before: the last round's on the same rig (21 December 2026, afternoon, after
# the block's road went round Qt's event queue no more), printed beside today's.
before_startup=92.6
# The program against the floor: the evening's round before libpulse's descriptors became
# GLib sources of their own (21 December 2026, load average 20 to 32).
before_floor_times=2.09 before_floor_times_20=1.80
# The measuring window: the build before its spectrum stroked its own traces into a picture
# kept between paints (21 December, night, interleaved on the same rig; the evening's round
# printed +1.70).
before_meter_rise=1.82
# --peaks: the build before it read the peak once a transform and recorded in buffers of a
# reading's blocks, beside the floor on the same rig (21 December, night; the evening's
# round printed 1.06 against the floor's 1.06).
before_peaks=1.16
# On Wayland: the build before the plot's subsurface waited for the compositor's frame
# callbacks (21 December 2026, late evening, the same rig).
before_sway_times=2.58

support="$root/tests/support"
# shellcheck source=../../tests/support/env-lines.sh
. "$support/env-lines.sh"
program="$build/quavera" probe="$build/quavera_probe" floor="$build/bench_floor"
for f in "$program" "$probe" "$floor" "$build/bench_onset_reader" "$build/bench_startup" "$build/bench_float_stream"; do
    [ -x "$f" ] || { echo "bench-program: $f is not built" >&2; exit 1; }
done

work="$(mktemp -d /tmp/quavera-bench.XXXXXX)"
chmod 755 "$work" # sway's user reaches the probe and the audio server's socket through it
pulse_dir="$work/pulse"
player_pid="" program_pid="" reader_pid="" hogs_pid="" sway_started=""
cleanup() {
    stop_hogs
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$player_pid" ] && kill -- "-$player_pid" 2>/dev/null
    [ -n "$reader_pid" ] && kill -- "-$reader_pid" 2>/dev/null
    [ -n "$sway_started" ] && "$support/private-sway.sh" stop "$work/sway" >/dev/null 2>&1
    "$support/private-pulse.sh" stop "$pulse_dir" >/dev/null 2>&1
    "$support/private-x.sh" stop "$work/x" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM # the servers and players go with the script, once the step under way ends
die() { echo "bench-program: $*" >&2; exit 1; }

stat() { local op="$1"; shift; awk -v op="$op" -f "$here/stats.awk" -- "$@"; }
# A figure: name, value, unit, target text, whether it is met (1/0, - for no target).
figure() {
    local verdict=""
    case "$5" in 1) verdict=met ;; 0) verdict=MISSED ;; esac
    printf '%-56s %8s %-6s %-34s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
met() { "$@" && echo 1 || echo 0; } # a condition as figure's last argument
now_ns() { date +%s%N; }
ms_since() { echo $(( ($(now_ns) - $1) / 1000000 )); }
value() { sed -n "s/^$1=//p" <<<"$2"; } # NAME's value in NAME=VALUE lines
trim() { local s="$1"; echo "${s#"${s%%[! ]*}"}"; } # without its leading blanks

# CPU time in clock ticks: one process (all its threads), or every process of a group.
stat_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
group_ticks() {
    local total=0 pid t
    for pid in $(pgrep -g "$1"); do
        t="$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null)" && total=$((total + t))
    done
    echo "$total"
}
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
hz="$(getconf CLK_TCK)"

# A CPU hog on every core (stress-ng, its own process group), for the figures under load.
start_hogs() {
    command -v stress-ng >/dev/null || die "stress-ng is needed for the figures under load"
    setsid stress-ng --cpu "$(nproc)" --timeout "$(( load_seconds + 60 ))s" --quiet >/dev/null 2>&1 &
    hogs_pid=$!
}
stop_hogs() {
    [ -n "$hogs_pid" ] || return 0
    kill -- "-$hogs_pid" 2>/dev/null; wait "$hogs_pid" 2>/dev/null; hogs_pid=""
}

# --- the private servers ---
x_env="$("$support/private-x.sh" start "$work/x" 1280x1024x24)" || die "the private X server did not start"
import_env "$x_env"
pulse_env="$("$support/private-pulse.sh" start "$pulse_dir" 0)" || die "the private PulseAudio server did not start"
import_env "$pulse_env"
x_group="$(ps -o pgid= -p "$(cat "$work/x/server.pid")" | tr -d ' ')"
audio_group="$(cat "$pulse_dir/server.pid")"

# Plays a 1000 Hz tone, or the latency figure's bursts, into the sink that the recording
# input carries. The player's latency sets the null sink's period, and so how often the
# input hands over data: with 20 ms (the tests' player) every 3 ms or so, whatever the
# recording asks for; with 100 ms, about as often as the recording asks (every 8.5 ms for
# 512-byte blocks at 44100 Hz), as a capture device does.
stop_player() { [ -n "$player_pid" ] && kill -- "-$player_pid" 2>/dev/null; player_pid=""; }
play() { # latency_ms [sox synth arguments]
    local latency="$1"; shift
    stop_player
    local synth="${*:-36000 sine 1000 vol 0.5}"
    setsid bash -c "sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw - synth $synth \
        | pacat --raw --rate=44100 --channels=2 --format=s16le --latency-msec=$latency -d test" \
        >/dev/null 2>&1 &
    player_pid=$!
    # For a second or two after a player starts, a new recording waits that long for its
    # first data: let the sink settle before anything is measured.
    sleep 2
}

# Where the buttons are in the window, in its own coordinates, as the window lays them out.
declare -A where_x where_y
while read -r x y caption; do where_x[$caption]=$x; where_y[$caption]=$y; done < <(
    "$probe" --where "44100 Hz" Frequency Time Start 2>/dev/null \
        | sed -E 's/^(.*) ([0-9]+) ([0-9]+)$/\2 \3 \1/')
[ -n "${where_x[Start]:-}" ] || die "the probe could not lay out the window"

# --- start-up ---
if wanted startup; then
    startup_out="$("$build/bench_startup" "$startups" Quavera "$program" 2>&1)" || die "start-up: $startup_out"
    startup_ms="$(value median_ms "$startup_out")"
    figure "start-up to window shown, median of $startups" "$startup_ms" ms "target < 50 ms (before $before_startup)" "$(met stat less "$startup_ms" 50)"
fi

# --- build/quavera driven with the pointer: CPU and memory ---
click() { xdotool mousemove --window "$1" "${where_x[$2]}" "${where_y[$2]}" click 1; }

# Starts build/quavera with OPTIONs, selects the mode and 44100 Hz, presses "Start" and
# waits for its recording stream to appear on the server.
start_recording() { # mode [option...]
    local mode="$1"; shift
    "$program" "$@" >/dev/null 2>"$work/program.err" &
    program_pid=$!
    local wid
    wid="$(timeout 10 xdotool search --sync --onlyvisible --pid "$program_pid" --name '^Quavera$' | head -1)"
    [ -n "$wid" ] || die "no Quavera window"
    click "$wid" "$mode"; click "$wid" "44100 Hz"; click "$wid" Start
    for _ in $(seq 100); do
        pactl list source-outputs 2>/dev/null | grep -q 'u8 1ch 44100Hz' && return 0
        sleep 0.05
    done
    die "build/quavera did not start recording at 44100 Hz in $mode"
}
stop_program() { kill "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""; }

# CPU over SECONDS, starting 2 s into the recording, into cpu_percent; with memory, also
# over run_seconds, into hwm_mb, growth_mb and growth_max_mb.
measure_run() { # mode seconds with_memory [option...]
    local mode="$1" seconds="$2" with_memory="$3"; shift 3
    start_recording "$mode" "$@"
    local began; began="$(now_ns)"
    sleep 2
    local t0 c0 t1 c1 rss5="" rss_max=0 rss cpu_done=0 elapsed_ms
    t0="$(now_ns)"; c0="$(stat_ticks "$program_pid")"
    while :; do
        elapsed_ms="$(ms_since "$began")"
        if [ "$cpu_done" = 0 ] && [ "$elapsed_ms" -ge $(( (2 + seconds) * 1000 )) ]; then
            t1="$(now_ns)"; c1="$(stat_ticks "$program_pid")"; cpu_done=1
            [ "$with_memory" = 1 ] || break
        fi
        if [ "$with_memory" = 1 ]; then
            rss="$(status_kb "$program_pid" VmRSS)"
            [ -z "$rss5" ] && [ "$elapsed_ms" -ge 5000 ] && rss5="$rss"
            [ -n "$rss5" ] && [ "$rss" -gt "$rss_max" ] && rss_max="$rss"
            [ "$cpu_done" = 1 ] && [ "$elapsed_ms" -ge $(( run_seconds * 1000 )) ] && break
        fi
        sleep 0.25
    done
    cpu_percent="$(stat percent $((c1 - c0)) "$hz" $((t1 - t0)))"
    if [ "$with_memory" = 1 ]; then
        rss="$(status_kb "$program_pid" VmRSS)"
        hwm_mb="$(stat mb "$(status_kb "$program_pid" VmHWM)")"
        growth_mb="$(stat mb $((rss - rss5)))"
        growth_max_mb="$(stat mb $((rss_max - rss5)))"
    fi
    stop_program
}

if wanted cpu; then
    play 100
    measure_run Frequency "$cpu_seconds" 1
    figure "CPU recording, 44100 Hz Frequency, ${cpu_seconds} s" "$cpu_percent" "%" "target < 2 % of one core" "$(met stat less "$cpu_percent" 2)"
    figure "peak resident size, ${run_seconds} s recording" "$hwm_mb" MB "" -
    figure "resident growth after the first 5 s (end)" "$growth_mb" MB "target <= 1 MB" "$(met stat less "$growth_mb" 1.0001)"
    figure "resident growth after the first 5 s (highest)" "$growth_max_mb" MB "target <= 1 MB" "$(met stat less "$growth_max_mb" 1.0001)"
    measure_run Time "$cpu_seconds" 0
    figure "CPU recording, 44100 Hz Time, ${cpu_seconds} s" "$cpu_percent" "%" "target < 2 % of one core" "$(met stat less "$cpu_percent" 2)"
    play 20
    measure_run Frequency "$cpu_seconds" 0
    figure "CPU recording, 44100 Hz Frequency, 20 ms player" "$cpu_percent" "%" "target < 2 % of one core" "$(met stat less "$cpu_percent" 2)"
fi

# --- nothing lost: the probe's counts ---
# The reference reader on the recording input: its rate on CLOCK_MONOTONIC is the input's
# true rate (the audio server's clock may differ from the system's by some 100 ppm, which
# over a minute at 86 blocks a second is the better part of a block).
start_reader() { # output file, reader arguments...
    local out="$1"; shift
    setsid bash -c "parec -d testmic --raw --format=s16le --channels=1 --rate=44100 --latency-msec=1 \
        | '$build/bench_onset_reader' $*" >"$out" 2>/dev/null &
    reader_pid=$!
}
stop_reader() { # output file; waits for the reader's last line
    kill -- "-$reader_pid" 2>/dev/null; wait "$reader_pid" 2>/dev/null; reader_pid=""
    for _ in $(seq 40); do grep -q '^rate_samples_per_second=' "$1" && return 0; sleep 0.05; done
}
lost_run() { # mode rate seconds [probe option...]
    local out
    start_reader "$work/rate"
    out="$("$probe" --mode "$1" --rate "$2" --seconds "$3" "${@:4}" 2>"$work/probe.err")" \
        || die "the probe failed: $(tail -3 "$work/probe.err")"
    stop_reader "$work/rate"
    local handled recorded busy lost shortfall label factor
    factor="$(stat factor <"$work/rate")"
    handled="$(value blocks_handled "$out")"
    recorded="$(stat recorded "$(value blocks_arrived "$out")" "$(value arrival_span_s "$out")" \
        "$(value arrival_span_blocks "$out")" "$(value samples_per_second "$out")" \
        "$(value block_bytes "$out")" "$factor")"
    busy="$(value busy_drops "$out")"; lost="$(value driver_lost_bytes "$out")"
    label="$(trim "$2"), $1, $3 s"
    shortfall="$(stat sub "$recorded" "$handled")"
    figure "blocks recorded - handled, $label" "$shortfall" blocks "target within 1 (of $recorded)" "$(met stat inside "$shortfall" -1 1)"
    figure "blocks dropped for Busy, $label" "$busy" "" "target 0" "$(met test "$busy" = 0)"
    figure "bytes lost by the driver, $label" "$lost" bytes "target 0" "$(met test "$lost" = 0)"
    echo "  input clock against the system's: $(stat ppm "$factor");" \
        "first block $(value first_block_after_start_ms "$out") ms after \"Start\";" \
        "the window's handler: $(value handler_us_per_block "$out") us a block, longest $(value handler_longest_ms "$out") ms"
}
if wanted lost; then
    play 20
    lost_run Frequency "44100 Hz" "$run_seconds"
    lost_run Time "  8000 Hz" "$run_seconds"
fi

# --- nothing lost with every core busy: the same counts, a CPU hog on each core ---
if wanted loaded; then
    play 20
    echo "With every core busy ($(nproc) CPU hogs, stress-ng --cpu):"
    start_hogs
    sleep 1
    lost_run Frequency "44100 Hz" "$load_seconds"
    stop_hogs
fi

# --- side by side: interleaved runs of the floor program, the probe with the program's own
# present and with the earlier way (every plot repainted through Qt, kept in the probe),
# and on sway the probe as a Wayland client: CPU of the program (its process group), of the
# display server and of the audio server over the same seconds, presents a second, lost ---
rows="$work/side.rows"
: >"$rows"
# Runs COMMAND in a process group of its own for present_seconds + 3 s and appends
# "path|config|program display audio presents lost" to the rows; the display server is the
# process group DISPLAY_GROUP.
side_run() { # path config display_group command...
    local path="$1" config="$2" display_group="$3"; shift 3
    local out="$work/side.out" pid t0 t1 p0 p1 d0 d1 a0 a1
    setsid "$@" >"$out" 2>"$work/side.err" &
    pid=$!
    sleep 2
    t0="$(now_ns)"; p0="$(group_ticks "$pid")"; d0="$(group_ticks "$display_group")"; a0="$(group_ticks "$audio_group")"
    sleep "$present_seconds"
    t1="$(now_ns)"; p1="$(group_ticks "$pid")"; d1="$(group_ticks "$display_group")"; a1="$(group_ticks "$audio_group")"
    wait "$pid" || die "$path failed: $(tail -3 "$work/side.err")"
    local counts presents lost
    counts="$(cat "$out")"
    if [ "$path" = floor ]; then
        presents="$(stat ratio "$(value puts "$counts")" $((present_seconds + 3)))"
        lost="$(value lost_bytes "$counts")"
    elif [ "$path" = peaks ]; then
        presents=0 lost=0 # a line a block, nothing shown; its losses are not counted here
    else
        presents="$(value presents_per_second "$counts")"
        lost=$(( $(value busy_drops "$counts") + $(value driver_lost_bytes "$counts") ))
        refresh_hz="$(value refresh_hz "$counts")"
    fi
    local ns=$((t1 - t0))
    echo "$path|$config|$(stat percent $((p1 - p0)) "$hz" "$ns") $(stat percent $((d1 - d0)) "$hz" "$ns") $(stat percent $((a1 - a0)) "$hz" "$ns") $presents $lost" >>"$rows"
}
probe_run() { # path mode rate
    side_run "$1" "$2 $(trim "$3"), player $player ms" "$x_group" \
        "$probe" --present "${1#probe }" --mode "$2" --rate "$3" --seconds "$((present_seconds + 3))"
}
floor_run() { side_run floor "Frequency 44100 Hz, player $player ms" "$x_group" "$floor" "$((present_seconds + 3))"; }

# Prints the rows of a config, one line per path: min/median/max of each measure.
side_table() { # config path...
    local config="$1"; shift
    local path
    for path in "$@"; do
        printf '  %-34s %-17s %-17s %-17s %-17s %-19s %-17s %s\n' "$config" "$path" \
            "$(stat column "$path" "$config" 1 <"$rows" | stat spread)" \
            "$(stat column "$path" "$config" 2 <"$rows" | stat spread)" \
            "$(stat column "$path" "$config" 3 <"$rows" | stat spread)" \
            "$(stat column "$path" "$config" 1+2 <"$rows" | stat spread)" \
            "$(stat column "$path" "$config" 4 <"$rows" | stat spread)" \
            "$(stat column "$path" "$config" 5 <"$rows" | stat max)"
    done
}
side_heading() { # display server's name
    printf '  %-34s %-17s %-17s %-17s %-17s %-19s %-17s %s\n' "" path program "$1" "audio server" "program + $1" "presents/s" "lost"
}
median_of() { stat column "$1" "$2" "$3" <"$rows" | stat median; }

if wanted present; then
    echo "Side by side, $present_runs interleaved runs of ${present_seconds} s each, min/median/max (% of one core):"
    for player in 100 20; do
        play "$player"
        for run in $(seq "$present_runs"); do
            # Alternate the order, so that a drift of the machine's load weighs on all alike.
            if [ $((run % 2)) = 1 ]; then
                floor_run; probe_run "probe paced" Frequency "44100 Hz"; probe_run "probe every-plot" Frequency "44100 Hz"
            else
                probe_run "probe every-plot" Frequency "44100 Hz"; probe_run "probe paced" Frequency "44100 Hz"; floor_run
            fi
            if [ "$player" = 100 ]; then
                for config in "Time|44100 Hz" "Frequency|  8000 Hz"; do
                    probe_run "probe paced" "${config%|*}" "${config#*|}"
                    probe_run "probe every-plot" "${config%|*}" "${config#*|}"
                done
            fi
        done
    done
    side_heading "X server"
    for player in 100 20; do side_table "Frequency 44100 Hz, player $player ms" floor "probe paced" "probe every-plot"; done
    side_table "Time 44100 Hz, player 100 ms" "probe paced" "probe every-plot"
    side_table "Frequency 8000 Hz, player 100 ms" "probe paced" "probe every-plot"
    for player in 100 20; do
        f="Frequency 44100 Hz, player $player ms"
        program_cpu="$(median_of "probe paced" "$f" 1)"
        floor_cpu="$(median_of floor "$f" 1)"
        times="$(stat ratio "$program_cpu" "$floor_cpu")"
        figure "program CPU, 44100 Hz Frequency, $player ms player" "$program_cpu" "%" "target < 2 % of one core" "$(met stat less "$program_cpu" 2)"
        before="$before_floor_times"; [ "$player" = 20 ] && before="$before_floor_times_20"
        figure "  the program / the floor ($floor_cpu %), medians" "$times" x "target <= 1.3 (before $before)" "$(met stat less "$times" 1.3001)"
    done
    f="Frequency 44100 Hz, player 100 ms"
    program_x="$(median_of "probe paced" "$f" 1+2)"
    figure "program + X server, 44100 Hz Frequency, median" "$program_x" "%" "target < $before_program (the program alone before)" "$(met stat less "$program_x" "$before_program")"
    rate="$(median_of "probe paced" "$f" 4)"
    figure "presents a second, 44100 Hz Frequency" "$rate" "/s" "target <= ${refresh_hz:-60} (one a refresh)" "$(met stat less "$rate" "$(stat sub "${refresh_hz:-60}" -0.5)")"
    lost_all="$(stat sum_column 5 < <(grep '^probe paced' "$rows"))"
    figure "blocks dropped for Busy + bytes lost, all paced runs" "$lost_all" "" "target 0" "$(met test "$lost_all" = 0)"
fi

# --- where the time goes, thread by thread: the probe and the floor at 44100 Hz "Frequency"
# with the 100 ms player, each thread's CPU and voluntary wake-ups a block over
# present_seconds ---
# Lines "TID NAME NS WAKEUPS" of every thread of PID: its time on a CPU in nanoseconds
# (schedstat), its voluntary context switches.
thread_counts() {
    local task
    for task in /proc/"$1"/task/*; do
        [ -r "$task/schedstat" ] || continue
        echo "${task##*/} $(tr ' ' '_' <"$task/comm") $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)" \
            "$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$task/status" 2>/dev/null)"
    done
}
# Runs COMMAND for present_seconds + 3 s and prints its threads' figures over
# present_seconds; BLOCKS_OF prints how many blocks the command's output counts, and over
# how many seconds.
thread_figures() { # label blocks_of command...
    local label="$1" blocks_of="$2"; shift 2
    "$@" >"$work/threads.out" 2>"$work/threads.err" &
    local pid=$! t0 t1 blocks program child
    sleep 2
    # The program itself, beneath what started it (sway's user's run, say).
    program="$pid"
    while child="$(pgrep -P "$program" | head -n 1)" && [ -n "$child" ]; do program="$child"; done
    t0="$(now_ns)"; thread_counts "$program" >"$work/threads.0"
    sleep "$present_seconds"
    t1="$(now_ns)"; thread_counts "$program" >"$work/threads.1"
    wait "$pid" || die "$label failed: $(tail -3 "$work/threads.err")"
    # shellcheck disable=SC2046 # the count and its seconds, two words
    blocks="$(stat blocks_in $("$blocks_of" "$(cat "$work/threads.out")") "$present_seconds")"
    echo "$label at 44100 Hz Frequency, 100 ms player, ${present_seconds} s ($blocks blocks), by thread:"
    join -o 1.1,1.2,1.3,1.4,2.3,2.4 <(sort "$work/threads.0") <(sort "$work/threads.1") \
        | stat threads $((t1 - t0)) "$blocks"
}
probe_blocks() { echo "$(value blocks_arrived "$1") $(value first_to_last_block_s "$1")"; }
floor_blocks() { echo "$(value blocks "$1") $((present_seconds + 3))"; }
if wanted threads; then
    play 100
    thread_figures "The program (the probe)" probe_blocks \
        "$probe" --mode Frequency --rate "44100 Hz" --seconds "$((present_seconds + 3))"
    thread_figures "The floor" floor_blocks "$floor" "$((present_seconds + 3))"
fi

# --- on Wayland: the probe as a client of a private headless sway, interleaved with the
# probe on the X server ---
if wanted wayland; then
    command -v sway >/dev/null || die "sway is needed for the Wayland figures"
    "$support/private-sway.sh" start "$work/sway" >/dev/null || die "the private sway did not start"
    sway_started=1
    sway_group="$(cat "$work/sway/sway.pid")"
    # Sway's user cannot read a build folder under a private home, nor the audio server's.
    { cp "$probe" "$work/probe" && chmod 755 "$work/probe"; } || die "cannot copy the probe"
    chmod o+x "$pulse_dir" "$pulse_dir/pulse" || die "cannot open the audio server to sway's user"
    audio_env=()
    while IFS= read -r line; do
        case "$line" in XDG_RUNTIME_DIR=*) ;; *) audio_env+=("$line") ;; esac
    done <<<"$pulse_env"
    wayland_run() { # [path present]: the program's own (the child window) unless named
        side_run "${1:-probe on sway}" "Frequency 44100 Hz, player 100 ms" "$sway_group" \
            "$support/private-sway.sh" run "$work/sway" env "${audio_env[@]}" QT_QPA_PLATFORM=wayland \
            "$work/probe" --mode Frequency --rate "44100 Hz" --seconds "$((present_seconds + 3))" \
            --present "${2:-paced}"
    }
    qt_painting_run() { wayland_run "Qt's painting on sway" qt-painting; }
    x_run() {
        side_run "probe on Xvfb" "Frequency 44100 Hz, player 100 ms" "$x_group" \
            "$probe" --mode Frequency --rate "44100 Hz" --seconds "$((present_seconds + 3))"
    }
    play 100
    for run in $(seq "$present_runs"); do
        if [ $((run % 2)) = 1 ]; then wayland_run; x_run; qt_painting_run; else qt_painting_run; x_run; wayland_run; fi
    done
    echo "On Wayland, $present_runs interleaved runs of ${present_seconds} s each, min/median/max (% of one core):"
    side_heading "display"
    f="Frequency 44100 Hz, player 100 ms"
    side_table "$f" "probe on sway" "Qt's painting on sway" "probe on Xvfb"
    on_sway="$(median_of "probe on sway" "$f" 1+2)"
    qt_painting="$(median_of "Qt's painting on sway" "$f" 1+2)"
    figure "the child window / Qt's painting, program + compositor" "$(stat ratio "$on_sway" "$qt_painting")" x \
        "the cheaper is kept ($on_sway against $qt_painting)" -
    on_x="$(median_of "probe on Xvfb" "$f" 1+2)"
    times="$(stat ratio "$on_sway" "$on_x")"
    figure "program + compositor / program + X server, medians" "$times" x "target <= 1.3 ($on_sway against $on_x; before $before_sway_times)" "$(met stat less "$times" 1.3001)"
    # Which of the program's threads the pictures wake on sway, beside the same on the X server.
    thread_figures "The program on sway" probe_blocks \
        "$support/private-sway.sh" run "$work/sway" env "${audio_env[@]}" QT_QPA_PLATFORM=wayland \
        "$work/probe" --mode Frequency --rate "44100 Hz" --seconds "$((present_seconds + 3))"
    thread_figures "The program on the Xvfb" probe_blocks \
        "$probe" --mode Frequency --rate "44100 Hz" --seconds "$((present_seconds + 3))"
fi

# --- latency: tone bursts, a reference reader on the same source, the probe's draws ---
# Measures into lat_med, lat_pairs, lat_onsets and lat_target; with probe options (--meter).
latency_run() { # [probe option...]
    stop_player # silence until the bursts
    burst_seconds=0.75
    local probe_seconds=$(( bursts * 3 / 4 + 5 )) probe_pid
    # 5512.5 Hz is bin 64 of a 512-point spectrum at 44100 samples per second.
    "$probe" --mode Frequency --rate "44100 Hz" --seconds "$probe_seconds" --onset-bin 64 "$@" \
        >"$work/drawn" 2>"$work/probe.err" &
    probe_pid=$!
    start_reader "$work/onsets" 1000 100 44100
    sleep 2
    play 20 "0.2 sine 5512.5 vol 0.5 pad 0.55 0 repeat $((bursts - 1))"
    wait "$probe_pid" || die "the latency probe failed: $(tail -3 "$work/probe.err")"
    stop_player
    stop_reader "$work/onsets"
    # Each onset seen by the reference is paired with the first draw showing the peak after it.
    cat "$work/onsets" "$work/drawn" | stat latencies | sort -n >"$work/latencies"
    lat_pairs="$(wc -l <"$work/latencies")"
    lat_onsets="$(grep -c '^onset' "$work/onsets" || true)"
    [ "$lat_pairs" -gt 0 ] || die "latency: no burst was both heard and drawn ($lat_onsets heard)"
    lat_med="$(stat median <"$work/latencies")"
    refresh_hz="${refresh_hz:-$(value refresh_hz "$(cat "$work/drawn")")}"
    # A block's duration (11.6 ms at 512 samples), one refresh of the screen, 10 ms for the rest.
    lat_target="$(stat latency_target "$refresh_hz" 11.6)"
}

# --- the measuring window open beside the main window (8192 points, a power average of 16
# blocks): interleaved runs of the probe without it and with it, then the main window's
# lost blocks and latency with it open ---
if wanted meter; then
    play 100
    f="Frequency 44100 Hz, meter"
    meter_run() { # path [probe option...]
        local path="$1"; shift
        side_run "$path" "$f" "$x_group" "$probe" --mode Frequency --rate "44100 Hz" \
            --seconds "$((present_seconds + 3))" "$@"
    }
    for run in $(seq "$present_runs"); do
        if [ $((run % 2)) = 1 ]; then meter_run "meter closed"; meter_run "meter open" --meter
        else meter_run "meter open" --meter; meter_run "meter closed"; fi
    done
    echo "The measuring window, $present_runs interleaved runs of ${present_seconds} s each, min/median/max (% of one core):"
    side_heading "X server"
    side_table "$f" "meter closed" "meter open"
    closed_cpu="$(median_of "meter closed" "$f" 1)" open_cpu="$(median_of "meter open" "$f" 1)"
    rise="$(stat sub "$open_cpu" "$closed_cpu")"
    figure "measuring window open: program CPU rise, medians" "$rise" "%" "target < 0.8 % of one core (before +$before_meter_rise)" "$(met stat less "$rise" 0.8)"
    lost_open="$(stat sum_column 5 < <(grep '^meter open' "$rows"))"
    figure "  blocks dropped for Busy + bytes lost, meter open" "$lost_open" "" "target 0" "$(met test "$lost_open" = 0)"
    echo "The main window with the measuring window open:"
    play 20
    lost_run Frequency "44100 Hz" "$run_seconds" --meter
    latency_run
    closed_latency="$lat_med"
    latency_run --meter
    latency_held() { stat less "$closed_latency" "$lat_target" && stat less "$lat_med" "$lat_target"; }
    figure "latency to spectrum presented, meter closed / open" "$closed_latency / $lat_med" ms \
        "target < $lat_target ms both" "$(met latency_held)"
fi

# The measuring window's own float stream and its analysis, alone (bench_float_stream: the
# program's capture on its own connection, so this is at most what the window adds), from
# inputs carrying float end to end whose first channel counts the frames; the player's
# 100 ms latency makes the input hand over data as a capture device does.
if wanted float; then
    float_run() { # rate seconds size
        "$build/bench_float_stream" --write-counter "$work/count$1.raw" "$1" 2 || die "cannot write the counter"
        "$support/private-pulse.sh" float-source "$pulse_dir" "fcount$1" "$1" 2 "$work/count$1.raw" 100 \
            || die "cannot add the float input at $1 Hz"
        float_out="$("$build/bench_float_stream" "fcount$1" "$2" "$3")" || die "the float stream did not run"
        "$support/private-pulse.sh" drop-source "$pulse_dir" "fcount$1"
    }
    float_run 96000 "$cpu_seconds" 8192
    float_cpu="$(value cpu_percent "$float_out")"
    figure "float stream + analysis, 96000 Hz 2 ch 8192 averaged" "$float_cpu" "%" "target < 2 % of one core" "$(met stat less "$float_cpu" 2)"
    float_run 192000 "$float_seconds" 8192
    for counted in lost_by_capture lost_by_count; do
        lost="$(value "$counted" "$float_out")"
        figure "float frames ${counted//_/ }, 192000 Hz 2 ch, ${float_seconds} s" "$lost" frames \
            "target 0 (of $(value frames "$float_out"))" "$(met test "$lost" = 0)"
    done
    # The main window beside the measuring window recording its own float stream of the
    # same source, as the program runs them.
    echo "The main window with the measuring window recording its float stream:"
    play 20
    lost_run Frequency "44100 Hz" "$run_seconds" --meter --float-input
    latency_run
    alone_latency="$lat_med"
    latency_run --meter --float-input
    float_latency_held() { stat less "$alone_latency" "$lat_target" && stat less "$lat_med" "$lat_target"; }
    figure "latency to spectrum presented, alone / beside the float stream" "$alone_latency / $lat_med" ms \
        "target < $lat_target ms both" "$(met float_latency_held)"
fi

# --- --peaks at 8192 points without a display, interleaved with the floor in its window ---
if wanted peaks; then
    play 100
    f="Frequency 44100 Hz, player 100 ms"
    peaks_run() {
        side_run peaks "$f" "$x_group" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            "$program" --peaks --size 8192 --seconds "$((present_seconds + 3))"
    }
    for run in $(seq "$present_runs"); do
        player=100
        if [ $((run % 2)) = 1 ]; then peaks_run; floor_run; else floor_run; peaks_run; fi
    done
    echo "--peaks --size 8192 without a display beside the floor in its window, $present_runs interleaved runs of ${present_seconds} s each (% of one core):"
    side_heading "X server"
    side_table "$f" peaks floor
    peaks_cpu="$(median_of peaks "$f" 1)" floor_cpu="$(median_of floor "$f" 1)"
    figure "--peaks --size 8192, no display, median" "$peaks_cpu" "%" "target < the floor's $floor_cpu (before $before_peaks)" "$(met stat less "$peaks_cpu" "$floor_cpu")"
fi

# --- the spectrogram alone in the measuring window, 1280 x 720, 75 % overlap, from its own
# float stream of a 96000 Hz 2-channel input (the server's default meanwhile; the main window
# records it too, at 44100 Hz): 8192 points (a frame every 2048 samples, 46.9 a second) and
# 2048 points (187.5 a second, more than the screen's 60: it paints at the screen's pace);
# interleaved runs of the probe beside the program alone, then one long run of 8192 points
# for the frames, the history's memory and each frame's age when painted ---
if wanted spectrogram; then
    # The figures before the spectrum and the spectrogram shared their analysis (21 December
    # 2026, evening, the same rig and case, medians of two interleaved sets).
    before_spectrogram_8192=9.27 before_spectrogram_2048=11.08
    # And with the analysis shared, before the program presented the picture itself on X (the
    # whole picture painted through Qt at each frame; the same evening, interleaved with it:
    # medians of two sets of 3 runs, 8.33 and 8.50, 9.80 and 10.23).
    shared_spectrogram_8192=8.4 shared_spectrogram_2048=10.0
    "$build/bench_float_stream" --write-counter "$work/spectrogram.raw" 96000 2 || die "cannot write the counter"
    "$support/private-pulse.sh" float-source "$pulse_dir" fspectrogram 96000 2 "$work/spectrogram.raw" 100 \
        || die "cannot add the float input at 96000 Hz"
    "$support/private-pulse.sh" default-source "$pulse_dir" fspectrogram || die "cannot make the float input the default"
    f="96000 Hz 2 ch float, spectrogram"
    spectrogram_run() { # path [probe option...]
        local path="$1"; shift
        side_run "$path" "$f" "$x_group" "$probe" --mode Frequency --rate "44100 Hz" \
            --seconds "$((present_seconds + 3))" "$@"
    }
    for run in $(seq "$present_runs"); do
        if [ $((run % 2)) = 1 ]; then
            spectrogram_run "meter closed"; spectrogram_run "8192 points" --spectrogram 8192 --float-input
            spectrogram_run "2048 points" --spectrogram 2048 --float-input
        else
            spectrogram_run "2048 points" --spectrogram 2048 --float-input
            spectrogram_run "8192 points" --spectrogram 8192 --float-input; spectrogram_run "meter closed"
        fi
    done
    echo "The spectrogram, $present_runs interleaved runs of ${present_seconds} s each, min/median/max (% of one core):"
    side_heading "X server"
    side_table "$f" "meter closed" "8192 points" "2048 points"
    for path in "8192 points" "2048 points"; do
        cpu="$(median_of "$path" "$f" 1)" x_cpu="$(median_of "$path" "$f" 2)"
        before="$before_spectrogram_8192" shared="$shared_spectrogram_8192"
        [ "$path" = "2048 points" ] && before="$before_spectrogram_2048" shared="$shared_spectrogram_2048"
        figure "spectrogram $path: program CPU (X server $x_cpu %), median" "$cpu" "%" \
            "target <= 5 % of one core (before $before; $shared shared, painted by Qt)" "$(met stat less "$cpu" 5.0001)"
    done
    out="$("$probe" --mode Frequency --rate "44100 Hz" --seconds "$spectrogram_seconds" --spectrogram 8192 --float-input \
        2>"$work/probe.err")" || die "the spectrogram probe failed: $(tail -3 "$work/probe.err")"
    rate="$(value spectrogram_rate "$out")" hop="$(value spectrogram_hop "$out")"
    [ "$rate" = 96000 ] && [ "$(value spectrogram_channels "$out")" = 2 ] \
        || die "the spectrogram recorded ${rate:-nothing} Hz, $(value spectrogram_channels "$out") channels, not the 96000 Hz 2-channel input"
    analysed="$(value spectrogram_frames_analysed "$out")" expected="$(value spectrogram_frames_expected "$out")"
    figure "spectrogram frames analysed - expected, ${spectrogram_seconds} s" "$(stat sub "$analysed" "$expected")" frames \
        "target 0 (of $expected)" "$(met test "$analysed" = "$expected")"
    lost=$(( $(value busy_drops "$out") + $(value driver_lost_bytes "$out") ))
    figure "  blocks dropped for Busy + bytes lost, main window beside it" "$lost" "" "target 0" "$(met test "$lost" = 0)"
    history_mb="$(stat mb "$(( $(value spectrogram_history_bytes "$out") / 1024 ))")"
    figure "spectrogram history after ${spectrogram_seconds} s" "$history_mb" MB "target < 200 MB for 600 s" "$(met stat less "$history_mb" 200)"
    # A refresh of the screen and one frame's hop.
    age_target="$(awk -v r="$(value refresh_hz "$out")" -v h="$hop" -v s="$rate" 'BEGIN { if (r < 1) r = 60; printf "%.1f", 1000 / r + 1000 * h / s }')"
    age_med="$(value spectrogram_age_median_ms "$out")" age_max="$(value spectrogram_age_max_ms "$out")"
    figure "spectrogram frame's age when painted, median / max" "$age_med / $age_max" ms "target < $age_target ms" \
        "$(met stat less "$age_max" "$age_target")"
    echo "  $(value spectrogram_paints_per_second "$out") paints a second for $(awk -v h="$hop" -v s="$rate" 'BEGIN { printf "%.1f", s / h }') frames a second;" \
        "age since the arrival of the fragment that completed the frame (the audio server's own latency comes before it)"
    "$support/private-pulse.sh" default-source "$pulse_dir" testmic || die "cannot make testmic the default again"
    "$support/private-pulse.sh" drop-source "$pulse_dir" fspectrogram
fi

wanted latency || exit 0
latency_run
figure "latency input to spectrum presented, median" "$lat_med" ms "target < $lat_target ms" "$(met stat less "$lat_med" "$lat_target")"
echo "  latency over $lat_pairs of $lat_onsets bursts (burst every $burst_seconds s): min $(head -1 "$work/latencies") ms," \
    "max $(tail -1 "$work/latencies") ms; the reference's reads: $(stat reads <"$work/onsets")"
