#!/usr/bin/env bash
# --peaks --native on a private PulseAudio whose inputs carry 32-bit float end to end: the
# source's own rate and a channel of it, the float floor's levels, and what it refuses.
# - a stereo 96000 Hz input (997 Hz at -1 dBFS left, 3000 Hz at -100 dBFS right): a line
#   per 512 frames (5.33 ms), the left's tone to 0.05 Hz through 65536 points and its level
#   within the 0.25 dB a parabola leaves of Hann's scalloping, the right's 100 dB down;
# - a 4000 Hz input, a channel it does not have, a source that is not there: one line on
#   stderr, status 1 (2 for a name the server does not list); no stream of ours is left;
# - today's --peaks on the same server reads the same tone as before, at --rate.
# Fails when the audio server cannot start.
#
#   native-peaks-test.sh QUAVERA PRIVATE_PULSE_SCRIPT
set -uo pipefail

quavera="$(realpath "$1")" private_pulse="$(realpath "$2")"
work="$(mktemp -d /tmp/quavera-native.XXXXXX)"
trap '"$private_pulse" stop "$work/pulse" >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { # condition-status message
    if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2" >&2; failures=$((failures + 1)); fi
}

env_lines="$("$private_pulse" start "$work/pulse" 1000)" || fail "the audio server did not start"
while IFS='=' read -r name value; do export "$name=$value"; done <<<"$env_lines"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work"

# One second of float32le frames: whole cycles of each tone, so that it loops seamlessly.
tones() { # file rate left_hz left_dbfs right_hz right_dbfs
    python3 - "$@" <<'PY' || fail "cannot write $1"
import math, struct, sys
path, rate, lh, ld, rh, rd = sys.argv[1], int(sys.argv[2]), *map(float, sys.argv[3:])
la, ra = 10 ** (ld / 20), 10 ** (rd / 20)
with open(path, "wb") as out:
    out.write(b"".join(struct.pack("<ff", la * math.sin(2 * math.pi * lh * n / rate),
                                   ra * math.sin(2 * math.pi * rh * n / rate)) for n in range(rate)))
PY
}
tones "$work/stereo.raw" 96000 997 -1 3000 -100
"$private_pulse" float-source "$work/pulse" fstereo 96000 2 "$work/stereo.raw" || fail "cannot add the float input"
tones "$work/slow.raw" 4000 440 -6 440 -6
"$private_pulse" float-source "$work/pulse" fslow 4000 2 "$work/slow.raw" || fail "cannot add the 4000 Hz input"

run() {
    timeout 20 "$quavera" "$@" >"$work/out" 2>"$work/err"
    status=$?
}
# The lines after the history is full: seconds 512/96000 apart, and four readings in five
# (rounded in favour) the tone at hz within 0.05 Hz and its level within 0.25 dB of dbfs.
# The exceptions are the tone's, not the program's: on a busy machine the private server's
# player misses beats, and the gap stays in 65536 points for a while.
tone_lines() { # hz dbfs
    awk -F, -v hz="$1" -v db="$2" '
        function bad(why) { print "line " NR " (" $0 "): " why > "/dev/stderr"; failed = 1; exit 1 }
        NF != 3 { bad("not three fields") }
        { t = $1 - (NR - 1) * 512 / 96000; if (t < -0.0006 || t > 0.0006) bad("time") }
        $2 == "" { next }
        { read++; d = $2 - hz; e = $3 - db; if (d < 0) d = -d; if (e < 0) e = -e
          if (d > 0.05 || e > 0.25) { off++; print "line " NR " (" $0 "): not the tone" > "/dev/stderr" } }
        END { if (failed) exit 1
              if (read < 10) { print read " readings" > "/dev/stderr"; exit 1 }
              if (off > int((read + 4) / 5)) { print off " of " read " readings not the tone" > "/dev/stderr"; exit 1 } }' "$work/out"
}

run --peaks --native --source fstereo --size 65536 --seconds 1.5
[ "$status" = 0 ] && [ ! -s "$work/err" ]; expect $? "--native: status 0, nothing on stderr (got $status: $(head -c 200 "$work/err"))"
lines="$(wc -l <"$work/out")"
# 1.5 s at 96000 frames a second in blocks of 512: 281.25 blocks.
[ "$lines" -ge 281 ] && [ "$lines" -le 282 ]; expect $? "--native at 96000 Hz: a line per 512 frames ($lines in 1.5 s)"
tone_lines 997 -1; expect $? "--native channel 1: 997 Hz at -1.00 dBFS: $(tail -n 1 "$work/out")"

# 8192 points (3000 Hz on bin 256): a beat the player misses leaves the history sooner.
run --peaks --native --source fstereo --channel 2 --size 8192 --seconds 1
[ "$status" = 0 ]; expect $? "--native --channel 2: status 0 (got $status)"
tone_lines 3000 -100; expect $? "--native --channel 2: 3000 Hz at -100.00 dBFS: $(tail -n 1 "$work/out")"

# What it refuses: each one line on stderr and its status, and nothing of ours left recording.
while IFS='|' read -r arguments want pattern; do
    read -ra words <<<"$arguments"
    run --peaks --native "${words[@]}"
    [ "$status" = "$want" ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q -- "$pattern" "$work/err" && [ ! -s "$work/out" ]
    expect $? "--native $arguments: status $want and \"$pattern\" (got $status: $(head -c 200 "$work/err"))"
    streams="$(timeout 5 pactl list source-outputs | grep -c 'application.id = "org.quavera.Quavera"')"
    [ "$streams" = 0 ]; expect $? "--native $arguments: nothing of ours records afterwards ($streams)"
done <<'CASES'
--source fslow --seconds 1|1|records at 4000 Hz: the measuring window takes 8000 to 192000 Hz
--source fstereo --channel 3 --seconds 1|1|has 2 channels: there is no channel 3
--source nosuch --seconds 1|2|nosuch
CASES

# Today's --peaks on the same server: 8 bits at --rate, the default input's 1000 Hz.
run --peaks --rate 8000 --seconds 1
# One reading in five may miss the tone, as above: a busy machine's player skips beats.
[ "$status" = 0 ] && awk -F, 'NF != 3 { exit 1 } $2 == "" { next } { read++; if ($2 < 999.5 || $2 > 1000.5) off++ }
    END { if (read < 8 || off > int((read + 4) / 5)) exit 1 }' "$work/out"
expect $? "--peaks without --native: 8000 Hz, the default input's 1000 Hz: $(tail -n 1 "$work/out")"

[ "$failures" = 0 ] || fail "$failures checks failed"
echo "all passed"
