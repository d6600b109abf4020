#!/usr/bin/env bash
# The whole program's figures, measured on build/quavera and on bench/program's probe (the
# same program with counters on its data event) with real capture: a private PulseAudio
# server playing a tone into the recording input, and a private Xvfb. Both are started
# here and stopped on exit. Prints one line per figure with its target.
#
#   bench-program.sh BUILD_DIR [--cpu-seconds=30] [--run-seconds=60] [--bursts=20] [--startups=10]
#                    [--present-runs=3] [--present-seconds=12]
#                    [--load-seconds=30] [--figures=startup,cpu,lost,loaded,present,latency]
#
# The defaults are the figures' own; shorter values, or some of the figures only, are for
# trying things out.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"; shift
cpu_seconds=30 run_seconds=60 bursts=20 startups=10 figures=startup,cpu,lost,loaded,present,latency
load_seconds=30
present_runs=3 present_seconds=12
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
    *) echo "bench-program: unknown option $arg" >&2; exit 2 ;;
    esac
done

pulse_helper="$root/tests/support/private-pulse.sh" x_helper="$root/tests/support/private-x.sh"
program="$build/quavera" probe="$build/quavera_probe"
for f in "$program" "$probe" "$build/bench_onset_reader" "$build/bench_startup"; do
    [ -x "$f" ] || { echo "bench-program: $f is not built" >&2; exit 1; }
done

work="$(mktemp -d /tmp/quavera-bench.XXXXXX)"
pulse_dir="$work/pulse"
player_pid="" program_pid="" reader_pid="" hogs_pid=""
cleanup() {
    stop_hogs
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$player_pid" ] && kill -- "-$player_pid" 2>/dev/null
    [ -n "$reader_pid" ] && kill -- "-$reader_pid" 2>/dev/null
    "$pulse_helper" stop "$pulse_dir" >/dev/null 2>&1
    "$x_helper" stop "$work/x" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM # the servers and players go with the script, once the step under way ends
die() { echo "bench-program: $*" >&2; exit 1; }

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

now_ns() { date +%s%N; }
ms_since() { echo $(( ($(now_ns) - $1) / 1000000 )); }

# One figure: name, value, unit, target text, whether it is met (1/0, - for no target).
figure() {
    local verdict=""
    case "$5" in 1) verdict=met ;; 0) verdict=MISSED ;; esac
    printf '%-56s %8s %-6s %-31s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
# awk comparisons on decimal numbers.
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# --- the private servers ---
env_lines="$("$x_helper" start "$work/x" 1280x1024x24)" || die "the private X server did not start"
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"

env_lines="$("$pulse_helper" start "$pulse_dir" 0)" || die "the private PulseAudio server did not start"
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"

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
    "$probe" --where "44100 Hz" Frequency Time Start 2>/dev/null | awk '{ x=$(NF-1); y=$NF; $(NF-1)=""; $NF=""; sub(/ +$/, ""); print x, y, $0 }')
[ -n "${where_x[Start]:-}" ] || die "the probe could not lay out the window"

wanted() { [[ ",$figures," == *",$1,"* ]]; }

# --- start-up ---
if wanted startup; then
startup_out="$("$build/bench_startup" "$startups" Quavera "$program" 2>&1)" || die "start-up: $startup_out"
startup_ms="$(sed -n 's/^median_ms=//p' <<<"$startup_out")"
figure "start-up to window shown, median of $startups" "$startup_ms" ms "target < 300 ms" "$(less "$startup_ms" 300 && echo 1 || echo 0)"
fi

# --- build/quavera driven with the pointer: CPU and memory ---
stat_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; } # utime + stime, all threads
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
click() { xdotool mousemove --window "$1" "${where_x[$2]}" "${where_y[$2]}" click 1; }

# Starts build/quavera, selects the mode and 44100 Hz, presses "Start" and waits for its
# recording stream to appear on the server.
start_recording() { # mode
    "$program" >/dev/null 2>"$work/program.err" &
    program_pid=$!
    local wid
    wid="$(timeout 10 xdotool search --sync --onlyvisible --pid "$program_pid" --name '^Quavera$' | head -1)"
    [ -n "$wid" ] || die "no Quavera window"
    click "$wid" "$1"; click "$wid" "44100 Hz"; click "$wid" Start
    for _ in $(seq 100); do
        pactl list source-outputs 2>/dev/null | grep -q 'u8 1ch 44100Hz' && return 0
        sleep 0.05
    done
    die "build/quavera did not start recording at 44100 Hz in $1"
}
stop_program() { kill "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=""; }

hz="$(getconf CLK_TCK)"
# CPU over cpu_seconds, starting 2 s into the recording; with memory, over run_seconds.
measure_run() { # mode seconds with_memory
    start_recording "$1"
    local began; began="$(now_ns)"
    sleep 2
    local t0 c0 t1 c1 rss5="" rss_max=0 rss hwm
    t0="$(now_ns)"; c0="$(stat_ticks "$program_pid")"
    local cpu_done=0
    while :; do
        local elapsed_ms; elapsed_ms="$(ms_since "$began")"
        if [ "$cpu_done" = 0 ] && [ "$elapsed_ms" -ge $(( (2 + cpu_seconds) * 1000 )) ]; then
            t1="$(now_ns)"; c1="$(stat_ticks "$program_pid")"; cpu_done=1
            [ "$3" = 1 ] || break
        fi
        if [ "$3" = 1 ]; then
            rss="$(status_kb "$program_pid" VmRSS)"
            [ -z "$rss5" ] && [ "$elapsed_ms" -ge 5000 ] && rss5="$rss"
            [ -n "$rss5" ] && [ "$rss" -gt "$rss_max" ] && rss_max="$rss"
            [ "$cpu_done" = 1 ] && [ "$elapsed_ms" -ge $(( run_seconds * 1000 )) ] && break
        fi
        sleep 0.25
    done
    cpu_percent="$(awk -v c=$((c1 - c0)) -v hz="$hz" -v t=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * c / hz / (t / 1e9) }')"
    if [ "$3" = 1 ]; then
        hwm="$(status_kb "$program_pid" VmHWM)"; rss="$(status_kb "$program_pid" VmRSS)"
        hwm_mb="$(awk -v k="$hwm" 'BEGIN { printf "%.1f", k / 1024 }')"
        growth_mb="$(awk -v a="$rss" -v b="$rss5" 'BEGIN { printf "%.2f", (a - b) / 1024 }')"
        growth_max_mb="$(awk -v a="$rss_max" -v b="$rss5" 'BEGIN { printf "%.2f", (a - b) / 1024 }')"
    fi
    stop_program
}

if wanted cpu; then
play 100
measure_run Frequency "$cpu_seconds" 1
figure "CPU recording, 44100 Hz Frequency, ${cpu_seconds} s" "$cpu_percent" "%" "target < 2 % of one core" "$(less "$cpu_percent" 2 && echo 1 || echo 0)"
figure "peak resident size, ${run_seconds} s recording" "$hwm_mb" MB "" -
figure "resident growth after the first 5 s (end)" "$growth_mb" MB "target <= 1 MB" "$(less "$growth_mb" 1.0001 && echo 1 || echo 0)"
figure "resident growth after the first 5 s (highest)" "$growth_max_mb" MB "target <= 1 MB" "$(less "$growth_max_mb" 1.0001 && echo 1 || echo 0)"
measure_run Time "$cpu_seconds" 0
figure "CPU recording, 44100 Hz Time, ${cpu_seconds} s" "$cpu_percent" "%" "target < 2 % of one core" "$(less "$cpu_percent" 2 && echo 1 || echo 0)"
play 20
measure_run Frequency "$cpu_seconds" 0
figure "  the same, Frequency, input posting every 3 ms" "$cpu_percent" "%" "(the tests' 20 ms player)" -
fi

# --- nothing lost: the probe's counts ---
value() { sed -n "s/^$1=//p" <<<"$2"; }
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
lost_run() { # mode rate
    local out
    start_reader "$work/rate"
    out="$("$probe" --mode "$1" --rate "$2" --seconds "$run_seconds" 2>"$work/probe.err")" \
        || die "the probe failed: $(tail -3 "$work/probe.err")"
    stop_reader "$work/rate"
    local handled recorded busy lost shortfall label factor
    factor="$(awk -F= '/^rate_samples_per_second=/ { printf "%.6f", $2 / 44100 }' "$work/rate")"
    [ -n "$factor" ] || factor=1
    handled="$(value blocks_handled "$out")"
    recorded="$(awk -v n="$(value blocks_arrived "$out")" -v s="$(value arrival_span_s "$out")" \
        -v b="$(value arrival_span_blocks "$out")" -v r="$(value samples_per_second "$out")" \
        -v size="$(value block_bytes "$out")" -v f="$factor" \
        'BEGIN { printf "%.2f", n + s * r * f / size - b }')"
    busy="$(value busy_drops "$out")"; lost="$(value driver_lost_bytes "$out")"
    label="$(echo "$2" | sed 's/^ *//'), $1, ${run_seconds} s"
    shortfall="$(awk -v r="$recorded" -v h="$handled" 'BEGIN { printf "%.2f", r - h }')"
    figure "blocks recorded - handled, $label" "$shortfall" blocks "target within 1 (of $recorded)" \
        "$(awk -v s="$shortfall" 'BEGIN { exit !(s > -1 && s < 1) }' && echo 1 || echo 0)"
    figure "blocks dropped for Busy, $label" "$busy" "" "target 0" "$([ "$busy" = 0 ] && echo 1 || echo 0)"
    figure "bytes lost by the driver, $label" "$lost" bytes "target 0" "$([ "$lost" = 0 ] && echo 1 || echo 0)"
    echo "  input clock against the system's: $(awk -v f="$factor" 'BEGIN { printf "%+.0f ppm", (f - 1) * 1e6 }');" \
        "first block $(value first_block_after_start_ms "$out") ms after \"Start\";" \
        "the window's handler: $(value handler_us_per_block "$out") us a block, longest $(value handler_longest_ms "$out") ms"
}
if wanted lost; then
    play 20
    lost_run Frequency "44100 Hz"
    lost_run Time "  8000 Hz"
fi

# --- nothing lost with every core busy: the same counts, a CPU hog on each core ---
loaded_lost_run() { # mode rate
    local run_seconds="$load_seconds" # what lost_run records for
    echo "With every core busy ($(nproc) CPU hogs, stress-ng --cpu):"
    start_hogs
    sleep 1
    lost_run "$1" "$2"
    stop_hogs
}
if wanted loaded; then
    play 20
    loaded_lost_run Frequency "44100 Hz"
fi

# --- the present path: every plot repainted through Qt (the program's earlier way, kept in
# the probe) and the paced shared-memory present, side by side: interleaved runs of the
# probe, CPU of the program (all threads), of the X server and of the audio server (all
# processes of its group) over the same seconds, the presents a second, blocks lost ---
group_ticks() { # pgid: utime + stime of every process in the group
    local total=0 pid t
    for pid in $(pgrep -g "$1"); do
        t="$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null)" && total=$((total + t))
    done
    echo "$total"
}
percent_of() { awk -v c="$1" -v hz="$hz" -v t="$2" 'BEGIN { printf "%.2f", 100 * c / hz / (t / 1e9) }'; }
# min/median/max of the numbers on stdin, one a line.
spread() { sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f/%.2f/%.2f", v[1], m, v[NR] }'; }
median_of() { spread | cut -d/ -f2; }
present_run() { # path mode rate: appends "path|mode rate|program x audio presents lost" to $work/present.rows
    local out="$work/present.out" pid t0 t1 p0 p1 x0 x1 a0 a1
    "$probe" --present "$1" --mode "$2" --rate "$3" --seconds "$((present_seconds + 3))" >"$out" 2>"$work/present.err" &
    pid=$!
    sleep 2
    t0="$(now_ns)"; p0="$(stat_ticks "$pid")"; x0="$(group_ticks "$x_group")"; a0="$(group_ticks "$audio_group")"
    sleep "$present_seconds"
    t1="$(now_ns)"; p1="$(stat_ticks "$pid")"; x1="$(group_ticks "$x_group")"; a1="$(group_ticks "$audio_group")"
    wait "$pid" || die "the probe failed: $(tail -3 "$work/present.err")"
    local lost; lost=$(( $(value busy_drops "$(cat "$out")") + $(value driver_lost_bytes "$(cat "$out")") ))
    echo "$1|$2 $3|$(percent_of $((p1 - p0)) $((t1 - t0))) $(percent_of $((x1 - x0)) $((t1 - t0))) $(percent_of $((a1 - a0)) $((t1 - t0))) $(value presents_per_second "$(cat "$out")") $lost" >>"$work/present.rows"
    refresh_hz="$(value refresh_hz "$(cat "$out")")"
}
column_of() { # path config column (1 program, 2 x, 3 audio, 4 presents, 5 lost)
    awk -F'|' -v p="$1" -v c="$2" -v k="$3" '$1 == p && $2 == c { split($3, f, " "); print f[k] }' "$work/present.rows"
}
if wanted present; then
    play 100
    x_group="$(ps -o pgid= -p "$(cat "$work/x/server.pid")" | tr -d ' ')"
    audio_group="$(cat "$pulse_dir/server.pid")"
    configs=("Frequency|44100 Hz" "Time|44100 Hz" "Frequency|  8000 Hz")
    : >"$work/present.rows"
    for run in $(seq "$present_runs"); do
        for config in "${configs[@]}"; do
            # Alternate which path goes first, so that a drift of the machine's load
            # weighs on both alike.
            if [ $((run % 2)) = 1 ]; then paths=(every-plot paced); else paths=(paced every-plot); fi
            for path in "${paths[@]}"; do present_run "$path" "${config%|*}" "${config#*|}"; done
        done
    done
    refresh_ms="$(awk -v r="${refresh_hz:-60}" 'BEGIN { printf "%.1f", 1000 / (r > 0 ? r : 60) }')"
    echo "The present path, $present_runs interleaved runs of ${present_seconds} s each, min/median/max (% of one core):"
    printf '  %-24s %-11s %-17s %-17s %-17s %-17s %-13s %s\n' "" path program "X server" "audio server" "program + X" "presents/s" "lost"
    for config in "${configs[@]}"; do
        c="${config%|*} $(echo "${config#*|}" | sed 's/^ *//')"
        for path in every-plot paced; do
            both="$(paste -d' ' <(column_of "$path" "${config%|*} ${config#*|}" 1) <(column_of "$path" "${config%|*} ${config#*|}" 2) | awk '{ printf "%.2f\n", $1 + $2 }')"
            printf '  %-24s %-11s %-17s %-17s %-17s %-17s %-13s %s\n' "$c" "$path" \
                "$(column_of "$path" "${config%|*} ${config#*|}" 1 | spread)" \
                "$(column_of "$path" "${config%|*} ${config#*|}" 2 | spread)" \
                "$(column_of "$path" "${config%|*} ${config#*|}" 3 | spread)" \
                "$(spread <<<"$both")" \
                "$(column_of "$path" "${config%|*} ${config#*|}" 4 | spread)" \
                "$(column_of "$path" "${config%|*} ${config#*|}" 5 | sort -n | tail -1)"
        done
    done
    f="Frequency 44100 Hz"
    new_program="$(column_of paced "$f" 1 | median_of)"
    old_program="$(column_of every-plot "$f" 1 | median_of)"
    new_both="$(paste -d' ' <(column_of paced "$f" 1) <(column_of paced "$f" 2) | awk '{ printf "%.2f\n", $1 + $2 }' | median_of)"
    new_rate="$(column_of paced "$f" 4 | median_of)"
    lost_all="$(awk -F'|' '{ split($3, f, " "); s += f[5] } END { print s + 0 }' "$work/present.rows")"
    figure "paced present: program CPU, 44100 Hz Frequency, median" "$new_program" "%" "target < 2 % of one core" "$(less "$new_program" 2 && echo 1 || echo 0)"
    figure "paced present: program + X server, same runs, median" "$new_both" "%" "target < $old_program (earlier way's program)" "$(less "$new_both" "$old_program" && echo 1 || echo 0)"
    figure "paced present: presents a second, 44100 Hz Frequency" "$new_rate" "/s" "target <= $refresh_hz (one a refresh)" "$(awk -v a="$new_rate" -v b="$refresh_hz" 'BEGIN { exit !(a <= b + 0.5) }' && echo 1 || echo 0)"
    figure "blocks dropped for Busy + bytes lost, all present runs" "$lost_all" "" "target 0" "$([ "$lost_all" = 0 ] && echo 1 || echo 0)"
fi

# --- latency: tone bursts, a reference reader on the same source, the probe's draws ---
wanted latency || exit 0
stop_player # silence until the bursts
burst_seconds=0.75
probe_seconds="$(awk -v n="$bursts" -v b="$burst_seconds" 'BEGIN { print n * b + 4 }')"
# 5512.5 Hz is bin 64 of a 512-point spectrum at 44100 samples per second.
"$probe" --mode Frequency --rate "44100 Hz" --seconds "$probe_seconds" --onset-bin 64 \
    >"$work/drawn" 2>"$work/probe.err" &
probe_pid=$!
start_reader "$work/onsets" 1000 100 44100
sleep 2
play 20 "0.2 sine 5512.5 vol 0.5 pad 0.55 0 repeat $((bursts - 1))"
wait "$probe_pid" || die "the latency probe failed: $(tail -3 "$work/probe.err")"
stop_player
stop_reader "$work/onsets"
# Each onset seen by the reference is paired with the first draw showing the peak after it.
awk '$1 == "onset" { onsets[++n] = $2 } $1 == "drawn" { drawn[++m] = $2 }
    END {
        j = 1
        for (i = 1; i <= n; ++i) {
            while (j <= m && drawn[j] < onsets[i]) ++j
            if (j <= m && drawn[j] - onsets[i] < 500e6) { printf "%.2f\n", (drawn[j] - onsets[i]) / 1e6; ++j }
        }
    }' "$work/onsets" "$work/drawn" | sort -n >"$work/latencies"
lat_pairs="$(wc -l <"$work/latencies")"
lat_onsets="$(grep -c '^onset' "$work/onsets" || true)"
[ "$lat_pairs" -gt 0 ] || die "latency: no burst was both heard and drawn ($lat_onsets heard)"
lat_med="$(awk '{ l[NR] = $1 } END { printf "%.1f", NR % 2 ? l[(NR + 1) / 2] : (l[NR / 2] + l[NR / 2 + 1]) / 2 }' "$work/latencies")"
lat_min="$(head -1 "$work/latencies")" lat_max="$(tail -1 "$work/latencies")"
# The reference's reads, in 16-bit samples at 44100 Hz: 88 bytes to the millisecond.
lat_reads="$(awk '$1 == "onset" { m = $3; x = $4 } END { sub(/.*=/, "", m); sub(/.*=/, "", x); printf "median %.2f ms, largest %.2f ms", m / 88.2, x / 88.2 }' "$work/onsets")"
# A block's duration (11.6 ms at 512 samples), one refresh of the screen, 10 ms for the rest.
lat_target="$(awk -v r="${refresh_hz:-60}" 'BEGIN { printf "%.1f", 11.6 + 1000 / (r > 0 ? r : 60) + 10 }')"
figure "latency input to spectrum presented, median" "$lat_med" ms "target < $lat_target ms" "$(less "$lat_med" "$lat_target" && echo 1 || echo 0)"
echo "  latency over $lat_pairs of $lat_onsets bursts: min $lat_min ms, max $lat_max ms; the reference's reads: $lat_reads"
