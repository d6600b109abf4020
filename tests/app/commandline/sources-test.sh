#!/usr/bin/env bash
# The program's own choice of input and its window-less recording, on a private audio
# server with two inputs of their own tones: the default "testmic" (1000 Hz) and "second"
# (2756.25 Hz, described "Second Input"). No display is there: none of this may need one.
# - --list-sources lists what the server lists, in its order, the default marked;
# - --peaks prints one line per 512-sample block, the tone's frequency within 0.5 Hz, at
#   8000 Hz about 15.6 lines a second, at 8192 points a reading's four lines at once, and
#   --source records the other input;
# - the errors: an unknown source (2), no server (1, within a bound), the reader of stdout
#   going away (0, quietly), SIGINT and SIGTERM (0), an output that takes nothing (1), a
#   source that gives no sound during --seconds (1, within a bound);
# - a stop of the program (SIGSTOP): the lines' times still follow the sound.
# Fails when the audio server cannot start.
#
#   sources-test.sh QUAVERA AUDIO_SERVER_SCRIPT   (private-pulse.sh or private-pipewire.sh)
set -uo pipefail

quavera="$(realpath "$1")" private_pulse="$(realpath "$2")"
work="$(mktemp -d /tmp/quavera-sources.XXXXXX)"
run_pid=""
trap '[ -n "$run_pid" ] && kill -KILL "$run_pid" 2>/dev/null; "$private_pulse" stop "$work/pulse" >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { # condition-status message
    if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2" >&2; failures=$((failures + 1)); fi
}

# The tones are measured to half a hertz: their players keep two seconds queued on the
# server, so that a loaded machine holding them up does not make them skip.
export QUAVERA_TONE_QUEUE_MS=2000
env_lines="$("$private_pulse" start "$work/pulse" 1000)" || fail "the audio server did not start"
while IFS='=' read -r name value; do export "$name=$value"; done <<<"$env_lines"
"$private_pulse" add-source "$work/pulse" second 2756.25 "Second Input" || fail "cannot add the second input"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work"

# Runs the program with a bound of 20 s; sets status, leaves stdout and stderr in files.
run() {
    timeout 20 "$quavera" "$@" >"$work/out" 2>"$work/err"
    status=$?
}
quiet() { [ ! -s "$work/err" ]; expect $? "$1: nothing on stderr: $(head -c 300 "$work/err")"; }
one_line() { # what pattern
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q -- "$2" "$work/err"
    expect $? "$1: one line on stderr: $(head -c 300 "$work/err")"
}

# --- --list-sources: what the server lists ---
# The server's list and default, read before and after the program's: the same (a server
# still settling after the new input may change its default once).
for _ in 1 2 3; do
    before="$(timeout 5 pactl list short sources | cut -f2; timeout 5 pactl get-default-source)"
    run --list-sources
    after="$(timeout 5 pactl list short sources | cut -f2; timeout 5 pactl get-default-source)"
    [ "$before" = "$after" ] && break
done
[ "$status" = 0 ]; expect $? "--list-sources: status 0 (got $status)"
quiet --list-sources
listed="$(head -n -1 <<<"$after")" default="$(tail -n 1 <<<"$after")"
[ "$(cut -f1 "$work/out")" = "$listed" ]; expect $? "--list-sources names what pactl names, in order: $(cut -f1 "$work/out" | tr '\n' ' ')"
[ "$(grep -c $'\t(default)$' "$work/out")" = 1 ] && grep -qx "$default"$'\t.*\t(default)' "$work/out"
expect $? "--list-sources marks the default, $default, and nothing else"
grep -qx $'second\tSecond Input' "$work/out"; expect $? "--list-sources gives the description"
grep -qx $'second_sink.monitor\tMonitor of Second Input sink' "$work/out"
expect $? "--list-sources lists monitors of outputs"
awk -F'\t' 'NF < 2 || NF > 3 { exit 1 }' "$work/out"; expect $? "--list-sources: name, tab, description on every line"

# A description from the server with tabs, a line break and a terminal's escape stays on its
# one line of two fields, its control characters as spaces.
"$private_pulse" add-source "$work/pulse" hostile 500 $'Evil\tname\nforged\tline\e[31m' || fail "cannot add the hostile input"
run --list-sources
grep -qxF $'hostile\tEvil name forged line [31m' "$work/out"
expect $? "--list-sources gives a hostile description on its line: $(grep -a $'^hostile\t' "$work/out" | od -c | head -4 | tr '\n' ' ')"
! grep -q $'\e' "$work/out" && awk -F'\t' 'NF < 2 || NF > 3 { exit 1 }' "$work/out"
expect $? "--list-sources: no escape, name, tab, description on every line with the hostile input"
"$private_pulse" drop-source "$work/pulse" hostile || fail "cannot drop the hostile input"

# --- --peaks on each input ---
# Every line three fields: seconds, frequency, level, the seconds one block (step, 512
# samples) apart from 0; and four lines in five (rounded in favour) of the tone: hz within
# tolerance (0.5 Hz unless given) at -20 to 0 dBFS. The exceptions are the tone's, not the
# program's: the first block may begin with the silence before the stream's first sound,
# and on a busy machine the private server's tone player misses beats (PipeWire's graph runs
# on a dummy clock without realtime priority; parec records the same gaps then).
peaks_ok() { # hz step [tolerance [lines without a reading while the history fills]]
    awk -F, -v hz="$1" -v step="$2" -v tolerance="${3:-0.5}" -v filling="${4:-0}" '
        function bad(why) { print "line " NR " (" $0 "): " why > "/dev/stderr"; failed = 1; exit 1 }
        NF != 3 { bad("not three fields") }
        { t = $1 - (NR - 1) * step; if (t < -0.0006 || t > 0.0006) bad("time") }
        NR <= filling { if ($2 != "" || $3 != "") bad("a reading before the history is full"); next }
        { d = $2 - hz; if (d < 0) d = -d
          if (d > tolerance || $3 > 0 || $3 < -20) { off++; print "line " NR " (" $0 "): not the tone" > "/dev/stderr" } }
        END { if (failed) exit 1
              if (NR == 0) { print "no line" > "/dev/stderr"; exit 1 }
              if (off > int((NR + 4) / 5)) { print off " of " NR " lines not the tone" > "/dev/stderr"; exit 1 } }' "$work/out"
}
run --peaks --rate 8000 --seconds 2
lines="$(wc -l <"$work/out")"
[ "$status" = 0 ]; expect $? "--peaks --seconds 2: status 0 (got $status)"
quiet "--peaks --seconds 2"
# 2 s at 8000 per second in blocks of 512: 31.25 blocks, the last begun within the 2 s.
[ "$lines" -ge 31 ] && [ "$lines" -le 32 ]; expect $? "--peaks --seconds 2 at 8000 Hz: about 15.6 lines a second ($lines in 2 s)"
peaks_ok 1000 0.064; expect $? "--peaks at 8000 Hz: 1000 Hz within 0.5 Hz, a line per 64 ms: $(sed -n '1p;$p' "$work/out" | tr '\n' ' ')"
# The tone plays at -6 dBFS on both channels: the one channel recorded is their mean, -6 dBFS
# on either server (their sum, which PipeWire mixes unless asked to normalise, reads -3).
awk -F, '$3 != "" { d = $3 + 6.02; if (d < 0) d = -d; if (d > 0.5) off++ }
         END { exit NR == 0 || off > int((NR + 4) / 5) }' "$work/out"
expect $? "--peaks reads the tone's -6.02 dBFS within 0.5 dB: $(sed -n '2p;$p' "$work/out" | tr '\n' ' ')"

run --peaks --source second --rate 22050 --seconds 1
[ "$status" = 0 ]; expect $? "--peaks --source second: status 0 (got $status)"
quiet "--peaks --source second"
peaks_ok 2756.25 0.023220; expect $? "--peaks --source second records 2756.25 Hz: $(sed -n '1p;$p' "$work/out" | tr '\n' ' ')"

# 8192 points at 22050 Hz: a new reading every fourth block (2048 samples), the first once
# 16 blocks are in; 2 s are 87 blocks, the last begun within them. The lines of a reading's
# four blocks come together as its last block is in: on the reader's clock each four arrive
# at once, the fours about 93 ms apart (the reader, held up, may take some late).
timeout 20 "$quavera" --peaks --size 8192 --seconds 2 2>"$work/err" | while IFS= read -r line; do
    echo "$EPOCHREALTIME $line"
done >"$work/arrivals"
cut -d' ' -f2 "$work/arrivals" >"$work/out"
[ "$(wc -l <"$work/out")" = 87 ]; expect $? "--peaks --size 8192 --seconds 2: 87 lines (got $(wc -l <"$work/out"))"
quiet "--peaks --size 8192"
peaks_ok 1000 0.023220 0.5 15; expect $? "--peaks --size 8192 at 22050 Hz: 1000 Hz, a line per 23.2 ms: $(sed -n '16p;$p' "$work/out" | tr '\n' ' ')"
awk '{ at[NR] = $1 }
     END { for (n = 1; n + 3 <= NR; n += 4) { fours++; if (at[n + 3] - at[n] < 0.010) together++ }
           exit together < fours / 2 }' "$work/arrivals"
expect $? "--peaks --size 8192: each reading's four lines arrive together: $(awk 'NR % 4 == 1 { s = $1 } NR % 4 == 0 { printf "%.0f ", ($1 - s) * 1000 }' "$work/arrivals")ms"

# 2000 Hz records at 8000 and takes every 4th sample after a low-pass filter: a line per
# 256 ms, and the tone where it is (not at a quarter of it), within a bin of 512 points at
# 2000 Hz. The first three lines have no reading: 2048
# points take four blocks of 512.
"$private_pulse" tone "$work/pulse" 440 || fail "cannot change the tone"
run --peaks --rate 2000 --seconds 3 --size 2048
[ "$status" = 0 ] && [ "$(wc -l <"$work/out")" = 12 ]; expect $? "--peaks --rate 2000 --seconds 3: 12 lines, status 0 (got $(wc -l <"$work/out"), $status)"
peaks_ok 440 0.256 3.9 3; expect $? "--peaks --rate 2000 --size 2048 records 440 Hz: $(sed -n '5p;$p' "$work/out" | tr '\n' ' ')"

# A tone above the band is not read as one inside it: 1234.5 Hz at 2000 (Nyquist 1000) and
# 2765.5 Hz at 4000 (Nyquist 2000), whose every 4th or 2nd sample of 8000 unfiltered would
# read 765.5 Hz and 1234.5 Hz at the tone's full level. What is left of it stays under
# -50 dBFS, 44 dB under the tone.
# A gap in the private server's tone (see peaks_ok) splashes over the band and may land
# anywhere once: a fifth of the lines may; the alias would be in every one.
aliases_absent() { # alias-hz
    awk -F, -v alias="$1" '
        $3 != "" && $3 > -50 { d = $2 - alias; if (d < 0) d = -d
                               if (d < 10) { print "line " NR " (" $0 "): the alias" > "/dev/stderr"; bad++ } }
        END { if (NR < 4) { print NR " lines" > "/dev/stderr"; exit 1 }
              exit bad > int(NR / 5) }' "$work/out"
}
for case in "2000 1234.5 765.5" "4000 2765.5 1234.5"; do
    read -r rate hz alias <<<"$case"
    "$private_pulse" tone "$work/pulse" "$hz" || fail "cannot change the tone"
    run --peaks --rate "$rate" --seconds 2
    [ "$status" = 0 ]; expect $? "--peaks --rate $rate with $hz Hz: status 0 (got $status)"
    aliases_absent "$alias"; expect $? "--peaks --rate $rate: $hz Hz not read as $alias Hz: $(sed -n '2p;$p' "$work/out" | tr '\n' ' ')"
done

# --- Refusals and failures ---
# The window checks the name before it shows (on Qt's offscreen platform: no display here).
for options in "--peaks --source nothing.here" "--source nothing.here -platform offscreen"; do
    # shellcheck disable=SC2086
    run $options
    [ "$status" = 2 ]; expect $? "$options: status 2 (got $status)"
    [ ! -s "$work/out" ]; expect $? "$options: nothing on stdout"
    one_line "$options" "'nothing.here'.*--list-sources"
done

# The reader goes away: the program ends at its next line, quietly, with status 0.
timeout 20 "$quavera" --peaks --rate 44100 2>"$work/err" | head -n 3 >"$work/out"
status="${PIPESTATUS[0]}"
[ "$status" = 0 ]; expect $? "--peaks | head -n 3: status 0 (got $status)"
[ "$(wc -l <"$work/out")" = 3 ]; expect $? "--peaks | head -n 3: three lines"
quiet "--peaks | head -n 3"

# SIGINT and SIGTERM end it cleanly: status 0, every line whole. (Not under timeout, which
# would take the signal for itself; the test's exit kills a program that hangs.)
for signal in INT TERM; do
    # Emptied first: the signal goes only once the program itself has printed.
    : >"$work/out"
    "$quavera" --peaks >"$work/out" 2>"$work/err" &
    run_pid=$!
    for _ in $(seq 100); do [ -s "$work/out" ] && break; sleep 0.1; done
    kill -"$signal" "$run_pid"
    for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$run_pid" 2>/dev/null && fail "--peaks did not end within 10 s of SIG$signal"
    wait "$run_pid"; status=$?; run_pid=""
    [ "$status" = 0 ]; expect $? "--peaks ended by SIG$signal: status 0 (got $status)"
    [ -s "$work/out" ] && awk -F, 'NF != 3 { exit 1 }' "$work/out"; expect $? "--peaks ended by SIG$signal: whole lines"
    quiet "--peaks ended by SIG$signal"
done

# A stop of 10 s (SIGSTOP, as a suspended job of the shell): the lines' times follow the
# sound, the time lost in the stop included, whoever dropped it (the server keeps 4 s, the
# program 2 s of it). The last line's time is how long the program has recorded, within
# half a second (5 % of the loss).
: >"$work/out"
"$quavera" --peaks --rate 8000 >"$work/out" 2>"$work/err" &
run_pid=$!
for _ in $(seq 200); do [ -s "$work/out" ] && break; sleep 0.05; done
first_line_at="$(date +%s.%N)"
sleep 1.5
kill -STOP "$run_pid"; sleep 10; kill -CONT "$run_pid"
sleep 3
recorded="$(awk -v from="$first_line_at" -v to="$(date +%s.%N)" 'BEGIN { printf "%.3f", to - from }')"
last_time="$(tail -n 1 "$work/out" | cut -d, -f1)"
kill -INT "$run_pid"; wait "$run_pid"; status=$?; run_pid=""
awk -v a="$last_time" -v b="$recorded" 'BEGIN { d = a - b; exit (d < -0.5 || d > 0.5) }'
expect $? "--peaks stopped 10 s: the last line at ${last_time} s after ${recorded} s of recording"
[ "$status" = 0 ]; expect $? "--peaks stopped 10 s, then SIGINT: status 0 (got $status)"
quiet "--peaks stopped 10 s"

# An output that takes nothing, full or closed: one line saying so, status 1. A closed
# standard output is not the program's next descriptor (its server socket, its event
# descriptors), written unawares.
for options in "--peaks --seconds 1:peaks" "--list-sources:list"; do
    # shellcheck disable=SC2086
    timeout 20 "$quavera" ${options%:*} >/dev/full 2>"$work/err"
    status=$?
    [ "$status" = 1 ]; expect $? "${options%:*} >/dev/full: status 1 (got $status)"
    one_line "${options%:*} >/dev/full" "cannot write the ${options#*:}: No space left on device"
    # shellcheck disable=SC2086
    timeout 20 "$quavera" ${options%:*} >&- 2>"$work/err"
    status=$?
    [ "$status" = 1 ]; expect $? "${options%:*} >&-: status 1 (got $status)"
    one_line "${options%:*} >&-" "cannot write the ${options#*:}: Bad file descriptor"
done
# Closed standard input and error take nothing away: the lines come, status 0.
timeout 20 "$quavera" --peaks --rate 8000 --seconds 1 <&- 2>&- >"$work/out"
status=$?
[ "$status" = 0 ] && [ "$(wc -l <"$work/out")" -ge 15 ]
expect $? "--peaks <&- 2>&-: status 0 and its lines (got $status, $(wc -l <"$work/out") lines)"

# A source that gives no sound: --seconds 1 gives up 5 s after the sound should have come.
timeout 5 pactl suspend-source testmic 1 || fail "cannot suspend testmic"
# PipeWire carries the suspension out after pactl returns: on a busy machine a recording
# started at once would still get a block first.
for _ in $(seq 50); do
    timeout 5 pactl list short sources | awk '$2 == "testmic" { print $NF }' | grep -qx SUSPENDED && break
    sleep 0.1
done
started=$SECONDS
run --peaks --seconds 1
[ "$status" = 1 ] && [ $((SECONDS - started)) -ge 5 ] && [ $((SECONDS - started)) -le 15 ]
expect $? "--peaks --seconds 1 on a suspended source: status 1 after about 6 s (got $status after $((SECONDS - started)) s)"
# PipeWire may wake a suspended source for a new recording's first moment: a block may come.
[ "$(wc -l <"$work/out")" -le 1 ]; expect $? "--peaks on a suspended source: a line at most"
one_line "--peaks on a suspended source" "only 0\.0[0-9] s of sound came in 6 s"
timeout 5 pactl suspend-source testmic 0 || fail "cannot resume testmic"

# No server: one line and status 1, well before the 20 s bound.
export PULSE_SERVER="unix:$work/no-server-here"
for options in --list-sources --peaks "--peaks --seconds 2"; do
    started=$SECONDS
    # shellcheck disable=SC2086
    run $options
    [ "$status" = 1 ] && [ $((SECONDS - started)) -le 10 ]
    expect $? "$options without a server: status 1 within 10 s (got $status after $((SECONDS - started)) s)"
    [ ! -s "$work/out" ]; expect $? "$options without a server: nothing on stdout"
    one_line "$options without a server" "no sound server answers"
done

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "all passed"
