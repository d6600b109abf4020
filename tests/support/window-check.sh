# Shell functions for the tests that drive the program in a real window and read its plot
# from screenshots (source it). The test defines `work` (its folder), `plot_check` (the
# plot-check program), `app_pid` (the program) and `shot NAME`, which writes
# "$work/NAME.png" from the screen; `scale`, if set, is the screen's scale factor (a whole
# number), at which each plot pixel must show as a crisp scale x scale block.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The number after NAME= in a plot-check reading.
value() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

# At a scale above 1, each pixel of a plot must be one block of one colour: no smoothing.
# (The start-up picture and its label are Qt's to draw at the screen's density.)
crisp() { [ "${scale:-1}" = 1 ] || [ "$kind" = picture ] || [ "$(value mixed_blocks "$result")" = 0 ]; }

# Reads the plot from fresh screenshots until `predicate` holds of the reading ($result),
# for a while (the first blocks take a moment); prints the last reading, fails with
# `failure`.
check() { # name kind predicate label failure
    local name="$1" kind="$2" predicate="$3" label="$4" failure="$5"
    for _ in $(seq 20); do
        shot "$name"
        result="$("$plot_check" "$work/$name.png" "$kind" "${scale:-1}" 2>/dev/null)" && crisp && "$predicate" && break
        sleep 0.5
    done
    echo "$label: $(tr '\n' ' ' <<<"$result")"
    crisp || fail "$failure: the plot's pixels are not crisp ${scale}x$scale blocks"
    "$predicate" || fail "$failure"
}

# After "&Exit": the program ends within 10 s with status 0.
ends_with_status_0() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
    wait "$app_pid"
    local status=$?
    app_pid=""
    [ "$status" = 0 ] || { cat "$work/quavera.log" >&2; fail "exit status $status"; }
}
