#!/usr/bin/env bash
# The program started from a shell with options that ask for no window: what it prints, on
# which stream, and its exit status. No display is there, so a start that tried to open the
# window would end with status 1 and the no-display line instead.
#
#   commandline-test.sh QUAVERA
set -uo pipefail

quavera="$(realpath "$1")"
work="$(mktemp -d /tmp/quavera-commandline.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # condition-status message
    if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2" >&2; failures=$((failures + 1)); fi
}

# Runs the program with the arguments given, no display, a bound of 10 s, in English unless
# $language names another; sets status and leaves what it printed in $work/out and $work/err.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_MESSAGES HOME="$work" \
        LC_ALL="${language:-C.UTF-8}" timeout 10 "$quavera" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

run --help
[ "$status" = 0 ]; expect $? "--help: status 0 (got $status)"
[ "$(head -n 1 "$work/out")" = "Usage: $quavera [options]" ]; expect $? "--help: the usage first: $(head -n 1 "$work/out")"
grep -q -- '--version' "$work/out"; expect $? "--help lists --version"
[ ! -s "$work/err" ]; expect $? "--help: nothing on stderr: $(head -c 300 "$work/err")"

run --version
[ "$status" = 0 ]; expect $? "--version: status 0 (got $status)"
cat >"$work/version" <<'TEXT'
Quavera 1.2
Copyright (C) 2026 The Quavera developers
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
TEXT
cmp -s "$work/out" "$work/version"; expect $? "--version prints the version and the notice: $(head -c 400 "$work/out")"
[ ! -s "$work/err" ]; expect $? "--version: nothing on stderr"

# An output that takes nothing, full or closed: one line saying so, status 1. (A closed
# standard output is not the program's next descriptor, written unawares.)
for output in full closed; do
    for options in "--help:help" "--version:version"; do
        what="${options%:*} into a $output output"
        if [ "$output" = full ]; then
            env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" timeout 10 "$quavera" "${options%:*}" >/dev/full 2>"$work/err"
        else
            env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" timeout 10 "$quavera" "${options%:*}" >&- 2>"$work/err"
        fi
        status=$?
        [ "$status" = 1 ]; expect $? "$what: status 1 (got $status)"
        reason="No space left on device"; [ "$output" = closed ] && reason="Bad file descriptor"
        [ "$(cat "$work/err")" = "quavera: cannot write the ${options#*:}: $reason" ]
        expect $? "$what: one line on stderr: $(head -c 300 "$work/err")"
    done
done

# A refusal: one line saying why and one pointing to --help, both on stderr, status 2.
refused() { # first-line arguments...
    local line="$1"; shift
    run "$@"
    local what="$*"
    [ "$status" = 2 ]; expect $? "$what: status 2 (got $status)"
    [ ! -s "$work/out" ]; expect $? "$what: nothing on stdout"
    [ "$(sed -n 1p "$work/err")" = "$line" ]; expect $? "$what: first line: $(sed -n 1p "$work/err")"
    [ "$(sed -n 2p "$work/err")" = "Try 'quavera --help' for more information." ]; expect $? "$what: the pointer to --help next: $(sed -n 2p "$work/err")"
    [ "$(wc -l <"$work/err")" = 2 ]; expect $? "$what: two lines on stderr (got $(wc -l <"$work/err"))"
}
refused "quavera: unknown option '--bogus'" --bogus
refused "quavera: -platform needs a value" -platform
refused "quavera: --source needs a value" --source
refused "quavera: --rate goes with --peaks only" --rate 8000
refused "quavera: unexpected argument 'song.wav'" song.wav

# In German, the refusal, the pointer and the help are German, the usage line Qt's own.
language=de_DE.UTF-8
run --seconds 0
cat >"$work/german" <<'TEXT'
quavera: --seconds geht nur mit --peaks oder --measure
„quavera --help“ gibt weitere Informationen.
TEXT
[ "$status" = 2 ] && cmp -s "$work/err" "$work/german"; expect $? "German refusal: $(cat "$work/err")"
run --help
[ "$(head -n 1 "$work/out")" = "Aufruf: $quavera [Optionen]" ] && grep -qE -- "--version +Gibt die Version und die Lizenz aus und endet\." "$work/out"
expect $? "German help: $(head -n 8 "$work/out")"
unset language

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "all passed"
