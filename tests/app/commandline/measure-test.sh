#!/usr/bin/env bash
# --measure on a private audio server carrying 32-bit float end to end: a 1 kHz tone at
# -1 dBFS with its 2nd harmonic at -60 dBc and its 3rd at -70 dBc, made with sox at 48000 Hz.
# - the JSON's figures: THD within 0.2 dB of the harmonics made, the fundamental's frequency
#   and level, the harmonics' levels, no mark of a limit on THD;
# - --format csv: one line, its THD the JSON's;
# - --limit: status 0 with the bound above the figure, 3 below it (and the broken bound
#   named); a clipped tone carries the clipping mark, a measurement across a stop of the
#   program the lost-audio mark;
# - the errors: an unknown source (2), a channel the source lacks and a source that gives no
#   sound (1), no server (1), each one line on stderr.
# Fails when the audio server cannot start.
#
#   measure-test.sh QUAVERA AUDIO_SERVER_SCRIPT
set -uo pipefail

quavera="$(realpath "$1")" private_pulse="$(realpath "$2")"
work="$(mktemp -d /tmp/quavera-measure.XXXXXX)"
trap '"$private_pulse" stop "$work/pulse" >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { # condition-status message
    if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2" >&2; failures=$((failures + 1)); fi
}
near() { # value expected tolerance
    awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(v != "" && d <= t) }'
}

# The tone and its harmonics, each a sine of its own amplitude, mixed at unity gain: 4 s of
# whole periods, so the loop the server plays has no seam. 10^(-1/20) = 0.891251.
tone() { # file amplitude-of-the-fundamental
    local a="$2" raw=(-r 48000 -c 1 -b 32 -e floating-point -t raw)
    sox -V1 -n "${raw[@]}" "$work/h1.raw" synth 4 sine 1000 vol "$a" &&
        sox -n "${raw[@]}" "$work/h2.raw" synth 4 sine 2000 vol "$(awk -v a="$a" 'BEGIN { print a * 0.001 }')" &&
        sox -n "${raw[@]}" "$work/h3.raw" synth 4 sine 3000 vol "$(awk -v a="$a" 'BEGIN { print a * 10 ^ (-70 / 20) }')" &&
        sox -m -v 1 "${raw[@]}" "$work/h1.raw" -v 1 "${raw[@]}" "$work/h2.raw" -v 1 "${raw[@]}" "$work/h3.raw" \
            "${raw[@]}" "$1" 2>/dev/null
}
tone "$work/tone.raw" 0.891251 || fail "sox cannot make the tone"
# The same tone at 96000 Hz on the right channel of two, the left silent.
tone96() {
    local raw=(-r 96000 -c 1 -b 32 -e floating-point -t raw) a=0.891251
    sox -V1 -n "${raw[@]}" "$work/k1.raw" synth 4 sine 1000 vol "$a" &&
        sox -n "${raw[@]}" "$work/k2.raw" synth 4 sine 2000 vol "$(awk -v a="$a" 'BEGIN { print a * 0.001 }')" &&
        sox -n "${raw[@]}" "$work/k3.raw" synth 4 sine 3000 vol "$(awk -v a="$a" 'BEGIN { print a * 10 ^ (-70 / 20) }')" &&
        sox -m -v 1 "${raw[@]}" "$work/k1.raw" -v 1 "${raw[@]}" "$work/k2.raw" -v 1 "${raw[@]}" "$work/k3.raw" \
            -r 96000 -c 2 -b 32 -e floating-point -t raw "$1" remix 0 1
}
tone96 "$work/stereo.raw" || fail "sox cannot make the stereo tone"
# Beyond full scale: float carries it, and the program marks it.
tone "$work/loud.raw" 1.2 || fail "sox cannot make the loud tone"

env_lines="$("$private_pulse" start "$work/pulse" 1000)" || fail "the audio server did not start"
while IFS='=' read -r name value; do export "$name=$value"; done <<<"$env_lines"
# Half a second buffered in each player: a busy machine leaves fewer gaps in the tones.
"$private_pulse" float-source "$work/pulse" fmic 48000 1 "$work/tone.raw" 500 || fail "cannot add the float input"
"$private_pulse" float-source "$work/pulse" loud 48000 1 "$work/loud.raw" 500 || fail "cannot add the loud input"
"$private_pulse" float-source "$work/pulse" fstereo 96000 2 "$work/stereo.raw" 500 || fail "cannot add the stereo input"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work"

run() {
    timeout 30 "$quavera" "$@" >"$work/out" 2>"$work/err"
    status=$?
}
quiet() { [ ! -s "$work/err" ]; expect $? "$1: nothing on stderr: $(head -c 300 "$work/err")"; }
one_line() { # what pattern
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q -- "$2" "$work/err"
    expect $? "$1: one line on stderr: $(head -c 300 "$work/err")"
}
field() { jq -r "$1" "$work/out"; }
# A gap the private server's player still leaves on a busy machine (silence in the tone)
# spreads the tone over the band: THD+N then stands far above THD, as a clean tone's does
# not. Such a measurement is made again, three times at most.
measure_clean() { # options...
    for _ in 1 2 3; do
        run "$@"
        [ "$status" = 0 ] || return
        # THD and THD+N in dB: the JSON's, or the CSV line's 4th and 6th columns.
        if [ "$(head -c 1 "$work/out")" = "{" ]; then thd="$(field .thd.db)" thdn="$(field .thdn.db)"
        else thd="$(cut -d, -f4 "$work/out")" thdn="$(cut -d, -f6 "$work/out")"; fi
        awk -v n="$thdn" -v t="$thd" 'BEGIN { exit !(n != "" && n - t <= 1) }' && return
        echo "note: a gap in the player's tone (THD+N $thdn dB, THD $thd dB): again"
    done
}

# THD of -60 and -70 dBc: 10 log10(10^-6 + 10^-7) = -59.586 dB, 0.1049 %.
measure_clean --measure --source fmic --seconds 2
[ "$status" = 0 ]; expect $? "--measure: status 0 (got $status)"
quiet "--measure"
[ "$(wc -l <"$work/out")" = 1 ] && jq -e . "$work/out" >/dev/null; expect $? "--measure: one JSON object on one line: $(head -c 300 "$work/out")"
near "$(field .thd.db)" -59.586 0.2; expect $? "--measure: THD $(field .thd.db) dB within 0.2 dB of -59.59"
near "$(field .thd.percent)" 0.1049 0.0025; expect $? "--measure: THD $(field .thd.percent) %"
[ "$(field '.thd.limits | length')" = 0 ]; expect $? "--measure: THD carries no limit: $(field .thd.limits)"
near "$(field .fundamental.hz)" 1000 0.05; expect $? "--measure: fundamental at $(field .fundamental.hz) Hz"
near "$(field .fundamental.dbfs)" -1 0.1; expect $? "--measure: fundamental at $(field .fundamental.dbfs) dBFS"
near "$(field '.harmonics[0].dbc')" -60 0.2 && near "$(field '.harmonics[1].dbc')" -70 0.2
expect $? "--measure: 2nd and 3rd harmonics at $(field '.harmonics[0].dbc'), $(field '.harmonics[1].dbc') dBc"
[ "$(field .rate_hz)" = 48000 ] && [ "$(field .format)" = "32-bit float" ] && [ "$(field .source)" = fmic ]
expect $? "--measure: the source's own rate and format: $(field .source) $(field .rate_hz) $(field .format)"
# THD+N: the harmonics, and float's own noise far under them.
near "$(field .thdn.db)" -59.586 0.2; expect $? "--measure: THD+N $(field .thdn.db) dB"

measure_clean --measure --source fmic --seconds 1 --format csv
[ "$status" = 0 ] && [ "$(wc -l <"$work/out")" = 1 ]; expect $? "--measure --format csv: one line, status 0 (got $status)"
near "$(cut -d, -f4 "$work/out")" -59.586 0.2; expect $? "--measure --format csv: THD $(cut -d, -f4 "$work/out")"
[ "$(awk -F, '{ print NF }' "$work/out")" = 21 ]; expect $? "--measure --format csv: 21 columns"

# Bounds above and below the figures.
run --measure --source fmic --seconds 1 --limit thd-db=-55 --limit snr-db=40
[ "$status" = 0 ]; expect $? "--limit thd-db=-55 snr-db=40 (THD -59.6, SNR far above): status 0 (got $status)"
[ "$(field '.broken | length')" = 0 ]; expect $? "--limit kept: nothing broken"
run --measure --source fmic --seconds 1 --limit thd-db=-65
[ "$status" = 3 ]; expect $? "--limit thd-db=-65 (THD -59.6): status 3 (got $status)"
[ "$(field '.broken[0]')" = thd-db ]; expect $? "--limit broken: named in the JSON: $(field .broken)"
run --measure --source fmic --seconds 1 --limit sinad-db=70 --format csv
[ "$status" = 3 ] && grep -q ',sinad-db$' "$work/out"; expect $? "--limit sinad-db=70 (SINAD 59.5): status 3, named in the CSV (got $status)"

run --measure --source loud --seconds 1
[ "$status" = 0 ] && [ "$(field '.thd.limits | index("clipping")')" != null ]
expect $? "--measure of a tone beyond full scale: THD marked clipping: $(field .thd.limits)"

# A stop of the program within the measurement (SIGSTOP for 6 s, beyond the 4 s the server
# keeps for it): the audio lost in it is marked on the figures, which span the gap.
"$quavera" --measure --source fmic --seconds 8 >"$work/out" 2>"$work/err" &
measure_pid=$!
( sleep 60; kill "$measure_pid" 2>/dev/null ) &
watchdog=$!
sleep 1.5; kill -STOP "$measure_pid"; sleep 6; kill -CONT "$measure_pid"
wait "$measure_pid"; status=$?
kill "$watchdog" 2>/dev/null; wait "$watchdog" 2>/dev/null
[ "$status" = 0 ] && [ "$(field '.thd.limits | index("lost-audio")')" != null ] \
    && [ "$(field '.snr.limits | index("lost-audio")')" != null ]
expect $? "--measure stopped 6 s: THD and SNR marked lost-audio (status $status): $(field .thd.limits) $(field .snr.limits)"

# The channel named, at the source's own 96000 Hz: the tone on the right; the silent left
# has no tone, which breaks every bound.
measure_clean --measure --source fstereo --channel 2 --seconds 1
[ "$status" = 0 ]; expect $? "--measure --channel 2: status 0 (got $status)"
near "$(field .thd.db)" -59.586 0.2 && [ "$(field .rate_hz)" = 96000 ] && [ "$(field .channels)" = 2 ] && [ "$(field .channel)" = 2 ]
expect $? "--measure --channel 2 at 96000 Hz: THD $(field .thd.db) dB, $(field .rate_hz) Hz, channel $(field .channel) of $(field .channels)"
run --measure --source fstereo --channel 1 --seconds 1 --limit thd-db=-50
[ "$status" = 3 ] && [ "$(field .found)" = false ]; expect $? "--measure of a silent channel with a bound: no tone, status 3 (got $status, found $(field .found))"
run --measure --source fstereo --channel 3
[ "$status" = 1 ]; expect $? "--measure --channel 3 of two: status 1 (got $status)"
one_line "--measure --channel 3 of two" "has 2 channels: there is no channel 3"

# --- Refusals and failures ---
run --measure --source nothing.here
[ "$status" = 2 ] && [ ! -s "$work/out" ]; expect $? "--measure --source nothing.here: status 2 (got $status)"
one_line "--measure --source nothing.here" "'nothing.here'"
run --measure --weighting C
[ "$status" = 2 ]; expect $? "--measure --weighting C: status 2 (got $status)"
grep -q "^quavera: --weighting takes A or Z, not 'C'" "$work/err"; expect $? "--measure --weighting C: says why: $(head -n 1 "$work/err")"

# A source that gives no sound: --seconds 1 gives up 5 s after the sound should have come.
timeout 5 pactl suspend-source fmic 1 || fail "cannot suspend fmic"
started=$SECONDS
run --measure --source fmic --seconds 1
[ "$status" = 1 ] && [ $((SECONDS - started)) -ge 5 ] && [ $((SECONDS - started)) -le 15 ] && [ ! -s "$work/out" ]
expect $? "--measure of a suspended source: status 1 after about 6 s, nothing printed (got $status after $((SECONDS - started)) s)"
one_line "--measure of a suspended source" "only 0.00 s of sound came in 6 s"
timeout 5 pactl suspend-source fmic 0 || fail "cannot resume fmic"

export PULSE_SERVER="unix:$work/no-server-here"
started=$SECONDS
run --measure
[ "$status" = 1 ] && [ $((SECONDS - started)) -le 10 ]
expect $? "--measure without a server: status 1 within 10 s (got $status after $((SECONDS - started)) s)"
one_line "--measure without a server" "no sound server answers"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "all passed"
