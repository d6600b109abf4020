#!/usr/bin/env bash
# A private PipeWire for tests, as Debian's and Ubuntu's desktops run it (pipewire, the
# wireplumber session manager and the pipewire-pulse server), with its own runtime folder
# and configuration: no D-Bus, no real device, never the user's session.
#
#   private-pipewire.sh start DIR [TONE_HZ]   as private-pulse.sh start: null sink "test",
#                                             source "testmic" (a remap of test.monitor) as
#                                             the default source, a sine of TONE_HZ played
#                                             into "test", the client's NAME=VALUE lines
#                                             printed; exit 1 on failure (bounded waits; the
#                                             servers' logs are DIR/pipewire*.log and
#                                             DIR/wireplumber.log)
#   private-pipewire.sh COMMAND DIR ...       every other command of private-pulse.sh (env,
#                                             tone, kill, stop and the faults it injects);
#                                             remove-source, restore-source and drop-source
#                                             return once PipeWire has carried them out
#
# The three processes share one process group recorded where private-pulse.sh keeps its
# server's, the pulse socket lies where its socket does, and the client environment is
# the same, so private-pulse.sh's commands other than start act on this server unchanged:
# "kill" takes all three away at once (as a crash of the user's audio service does),
# "start DIR" brings them back on the same sockets, "stall" stops all three.
#
# One fault has no counterpart here: PipeWire accepts `pactl suspend-source`, but resumes
# a node at once while a stream is linked to it, so a source in use never stops
# delivering. Tests of a suspended source are PulseAudio's only.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=pulse-server.sh
. "$here/pulse-server.sh"
die() { echo "private-pipewire: $*" >&2; exit 1; }

cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|env|tone|kill|stop DIR [HZ]"

# PipeWire carries out a module's loading and unloading after pactl returns: the source's
# commands wait until it is gone, or back as the default with its input linked, so that a
# quick "restore" never meets the remains of the removed sink.
sources() { timeout 5 pactl list short sources 2>/dev/null; }
source_gone() { ! sources | cut -f2 | grep -qxE 'testmic|test\.monitor'; }
source_back() {
    local monitor
    monitor="$(sources | awk '$2 == "test.monitor" { print $1 }')"
    [ -n "$monitor" ] && [ "$(timeout 5 pactl get-default-source 2>/dev/null)" = testmic ] \
        && timeout 5 pactl list short source-outputs 2>/dev/null | awk -v m="$monitor" '$2 == m { f = 1 } END { exit !f }'
}
named_source_gone() { ! sources | cut -f2 | grep -qxF "$name"; }
settled() { # predicate what
    for _ in $(seq 50); do "$1" && return 0; sleep 0.1; done
    die "$2"
}
case "$cmd" in
remove-source|restore-source)
    "$here/private-pulse.sh" "$@" || exit 1
    export PULSE_SERVER="unix:$dir/pulse/native" PULSE_CLIENTCONFIG="$dir/client.conf" HOME="$dir"
    if [ "$cmd" = remove-source ]; then settled source_gone "the source did not go"
    else settled source_back "the source did not come back as the default"; fi
    exit 0
    ;;
drop-source)
    "$here/private-pulse.sh" "$@" || exit 1
    export PULSE_SERVER="unix:$dir/pulse/native" PULSE_CLIENTCONFIG="$dir/client.conf" HOME="$dir"
    name="${3:?drop-source needs a name}"
    settled named_source_gone "the source $name did not go"
    exit 0
    ;;
start) ;;
*) exec "$here/private-pulse.sh" "$@" ;;
esac

hz="${3:-1000}"
mkdir -p "$dir" && chmod 700 "$dir" || die "cannot make $dir"
dir="$(cd "$dir" && pwd)"
for tool in pipewire wireplumber pipewire-pulse pactl pacat parec sox; do
    command -v "$tool" >/dev/null || die "$tool is needed (pipewire, pipewire-pulse, wireplumber, pulseaudio-utils, sox)"
done
[ -d /usr/share/wireplumber/main.lua.d ] || die "wireplumber's configuration is missing"
"$here/private-pulse.sh" kill "$dir" # what a killed instance left behind

conf="$dir/conf"
mkdir -p "$conf/pipewire" "$conf/wireplumber" "$dir/state" "$dir/pulse"
printf 'autospawn = no\n' >"$dir/client.conf"

# The graph runs on the dummy driver, as on a machine with no sound card; no realtime
# module (it asks rtkit over D-Bus).
cat >"$conf/pipewire/pipewire.conf" <<'EOF'
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver
               node.group = pipewire.dummy priority.driver = 20000 } }
]
EOF
cat >"$conf/pipewire/pipewire-pulse.conf" <<'EOF'
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse }
]
pulse.properties = {
    server.address = [ "unix:native" ]
}
EOF
# WirePlumber as installed, less what needs D-Bus or hardware: no realtime module, no
# Bluetooth, no device monitors (ALSA, V4L2, libcamera), no Flatpak portal. Its own
# choices (the default nodes) persist under DIR/state only.
sed '/libpipewire-module-rt/,/^  }/d; /bluetooth\.lua/d' /usr/share/wireplumber/wireplumber.conf \
    >"$conf/wireplumber/wireplumber.conf"
rm -rf "$conf/wireplumber/main.lua.d" "$conf/wireplumber/policy.lua.d"
cp -r /usr/share/wireplumber/main.lua.d /usr/share/wireplumber/policy.lua.d "$conf/wireplumber/"
echo 'default_access.properties["enable-flatpak-portal"] = false' \
    >>"$conf/wireplumber/main.lua.d/50-default-access-config.lua"
cat >"$conf/wireplumber/main.lua.d/90-enable-all.lua" <<'EOF'
load_module("metadata")
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
load_script("suspend-node.lua")
EOF

export XDG_RUNTIME_DIR="$dir" HOME="$dir" XDG_CONFIG_HOME="$conf" XDG_STATE_HOME="$dir/state" \
       PIPEWIRE_CONFIG_DIR="$conf/pipewire" WIREPLUMBER_CONFIG_DIR="$conf/wireplumber" \
       PIPEWIRE_STATE_DIR="$dir/state" DBUS_SESSION_BUS_ADDRESS="disabled:" \
       PULSE_SERVER="unix:$dir/pulse/native" PULSE_CLIENTCONFIG="$dir/client.conf"
unset DISPLAY WAYLAND_DISPLAY DBUS_SYSTEM_BUS_ADDRESS PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR

# The session manager and the pulse server connect to pipewire once, at start: they
# follow once its socket is there.
setsid bash -c '
    pipewire >"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 &
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
    wireplumber >"$XDG_RUNTIME_DIR/wireplumber.log" 2>&1 &
    pipewire-pulse >"$XDG_RUNTIME_DIR/pipewire-pulse.log" 2>&1 &
    wait' >/dev/null 2>&1 &
echo $! >"$dir/server.pid"

server_answers "$dir/server.pid" \
    || { tail -n 5 "$dir"/pipewire*.log "$dir/wireplumber.log" >&2 2>/dev/null
         die "the servers did not start"; }
load_test_source || die "could not set up the sink and the source"
# The default is kept by the session manager, which may come up after the pulse server.
set_default_source testmic || die "the session manager did not take testmic as the default source"
"$here/private-pulse.sh" tone "$dir" "$hz" || die "could not play the tone"
# What the program finds is a source that has carried sound before, as with PulseAudio.
timeout 5 parec -d testmic --raw --latency-msec=20 2>/dev/null | head -c 4096 >/dev/null
"$here/private-pulse.sh" env "$dir"
