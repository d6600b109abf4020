# shellcheck shell=bash
# Shell functions shared by private-pulse.sh and private-pipewire.sh (source it). They
# talk to the server through the client environment (PULSE_SERVER, PULSE_CLIENTCONFIG),
# which the caller exports first.

# Waits, at most 10 s, until the server answers, as long as the process whose id is in
# PID_FILE lives.
server_answers() { # pid file
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$(cat "$1")" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The null sink "test" and the source "testmic" carrying its sound.
load_test_source() {
    timeout 5 pactl load-module module-null-sink sink_name=test >/dev/null \
        && timeout 5 pactl load-module module-remap-source master=test.monitor \
               source_name=testmic >/dev/null
}

# Makes NAME the default source and waits, at most 5 s, until the server reports it so: a
# session manager (PipeWire's) may take a moment to adopt the choice, or to see the source.
set_default_source() { # name
    for _ in $(seq 50); do
        timeout 5 pactl set-default-source "$1" 2>/dev/null
        [ "$(timeout 5 pactl get-default-source 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
