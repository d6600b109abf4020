# The arithmetic of bench-program.sh, all of it, one operation a call:
#   awk -v op=OP -f stats.awk [ARG...]        (bench-program.sh calls it as `stat OP ARG...`)
#
# On the arguments (nothing read):
#   less A B                  exit status 0 when A < B
#   inside A LO HI            exit status 0 when LO < A < HI
#   percent TICKS HZ NS       TICKS clock ticks of HZ a second over NS nanoseconds, in % of a core
#   ratio A B                 A / B
#   sub A B                   A - B
#   mb KB                     kibibytes in mebibytes
#   latency_target HZ BLOCK_MS  a block, a refresh and 10 ms, in milliseconds
#   recorded N SPAN_S SPAN_BLOCKS RATE BLOCK_BYTES FACTOR
#                             blocks recorded while N arrived: N + SPAN_S x RATE x FACTOR /
#                             BLOCK_BYTES - SPAN_BLOCKS (the probe's arrival span, the input
#                             clock's factor against the system's)
#   ppm FACTOR                (FACTOR - 1) in parts per million, signed
#   blocks_in N SPAN_S SECONDS  of N blocks that arrived over SPAN_S seconds, how many in
#                             SECONDS
# On standard input:
#   spread                    numbers one a line: "min/median/max"
#   median | max              numbers one a line
#   column PATH CONFIG K[+K...]  rows "path|config|v1 v2 ...": the sum of the named values
#                             of each row of PATH and CONFIG, one a line
#   sum_column K              the sum of value K over all rows
#   factor                    the reference reader's output: its rate against 44100 Hz
#   latencies                 the reference's "onset NS ..." lines and the probe's
#                             "drawn NS" lines, each list in time order: the milliseconds
#                             from each onset to the first draw after it (within 500 ms),
#                             one a line
#   reads                     the reference's onset lines: its median and largest read in ms
#                             of 16-bit samples at 44100 Hz
#   threads NS BLOCKS         lines "TID NAME CPU_NS0 WAKEUPS0 CPU_NS1 WAKEUPS1", each thread
#                             counted at the start and the end of NS nanoseconds: per thread
#                             its CPU in % of a core, its microseconds and wake-ups a block
function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
function sort_numbers(v, n,    i, j, t) {
    for (i = 2; i <= n; ++i) {
        t = v[i]
        for (j = i - 1; j >= 1 && v[j] > t; --j) v[j + 1] = v[j]
        v[j + 1] = t
    }
}
BEGIN {
    for (i = 1; i < ARGC; ++i) a[i] = ARGV[i]
    ARGC = 1
    answered = 1
    if (op == "less") status = !(a[1] + 0 < a[2] + 0)
    else if (op == "inside") status = !(a[1] + 0 > a[2] + 0 && a[1] + 0 < a[3] + 0)
    else if (op == "percent") printf "%.2f\n", 100 * a[1] / a[2] / (a[3] / 1e9)
    else if (op == "ratio") printf "%.2f\n", a[2] + 0 ? a[1] / a[2] : 0
    else if (op == "sub") printf "%.2f\n", a[1] - a[2]
    else if (op == "mb") printf "%.2f\n", a[1] / 1024
    else if (op == "latency_target") printf "%.1f\n", a[2] + 1000 / (a[1] + 0 > 0 ? a[1] : 60) + 10
    else if (op == "recorded") printf "%.2f\n", a[1] + a[2] * a[4] * a[6] / a[5] - a[3]
    else if (op == "ppm") printf "%+.0f ppm\n", (a[1] - 1) * 1e6
    else if (op == "blocks_in") printf "%.0f\n", a[2] + 0 ? a[1] * a[3] / a[2] : 0
    else answered = 0
    if (answered) exit status
    FS = op == "column" || op == "sum_column" ? "|" : " "
}
op == "spread" || op == "median" || op == "max" { v[++n] = $1 + 0 }
op == "column" && $1 == a[1] && $2 == a[2] {
    split($3, f, " "); k = split(a[3], which, "+"); s = 0
    for (i = 1; i <= k; ++i) s += f[which[i]]
    printf "%.2f\n", s
}
op == "sum_column" { split($3, f, " "); total += f[a[1]] }
op == "factor" && /^rate_samples_per_second=/ { sub(/.*=/, ""); printf "%.6f\n", $0 / 44100; found = 1 }
op == "latencies" && $1 == "onset" { onsets[++n] = $2 }
op == "latencies" && $1 == "drawn" { drawn[++m] = $2 }
op == "reads" && $1 == "onset" { med = $3; big = $4 }
op == "threads" {
    busy = $5 - $3; wakeups = $6 - $4; total += busy; all_wakeups += wakeups
    printf "  %-18s %6.2f %% of a core %7.1f us a block %6.2f wake-ups a block\n", $2, 100 * busy / a[1],
        busy / 1e3 / a[2], wakeups / a[2]
}
END {
    if (answered) exit status
    if (op == "spread" || op == "median" || op == "max") {
        if (!n) exit 1
        sort_numbers(v, n)
        if (op == "spread") printf "%.2f/%.2f/%.2f\n", v[1], median(v, n), v[n]
        else if (op == "median") printf "%.2f\n", median(v, n)
        else printf "%.2f\n", v[n]
    } else if (op == "sum_column") {
        print total + 0
    } else if (op == "factor") {
        if (!found) print 1
    } else if (op == "latencies") {
        j = 1
        for (i = 1; i <= n; ++i) {
            while (j <= m && drawn[j] < onsets[i]) ++j
            if (j <= m && drawn[j] - onsets[i] < 500e6) { printf "%.2f\n", (drawn[j] - onsets[i]) / 1e6; ++j }
        }
    } else if (op == "threads") {
        printf "  %-18s %6.2f %% of a core %7.1f us a block %6.2f wake-ups a block\n", "all threads", 100 * total / a[1],
            total / 1e3 / a[2], all_wakeups / a[2]
    } else if (op == "reads") {
        sub(/.*=/, "", med); sub(/.*=/, "", big)
        printf "median %.2f ms, largest %.2f ms\n", med / 88.2, big / 88.2
    } else if (op != "column") {
        print "stats.awk: no operation " op > "/dev/stderr"
        exit 2
    }
}
