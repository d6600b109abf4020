# shellcheck shell=bash
# The NAME=VALUE lines that the private servers print (`private-x.sh start`,
# `private-pulse.sh start`, ...) exported into this shell, so that the programs it starts
# reach those servers. Source it; window-check.sh does.
import_env() { # LINES
    local line
    while IFS= read -r line; do
        [ -n "$line" ] && export "${line?}"
    done <<<"$1"
}
