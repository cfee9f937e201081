#!/usr/bin/env bash
# Runs the benchmark RUNS times (default 5), each time as docs/speed.md runs it
# (medians of 5 repetitions), and prints for each row the lowest and highest
# of those medians, and of how many times faster than the kernel on the
# build's native layer the row was in the same run: one run's figures on a
# shared machine can be far off, their spread over runs says how far.
#
# Usage: bench/spread.sh [RUNS] [BENCHMARK]   (BENCHMARK: build/host/bench/bitplanes-bench)
set -euo pipefail
runs=${1:-5}
bench=${2:-$(dirname "$0")/../build/host/bench/bitplanes-bench}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for run in $(seq "$runs"); do
    # Google Benchmark's CSV: name, iterations, real time, cpu time, unit, ...
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v run="$run" '$1 ~ /_median"$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print run, $1, $3, $5 }' \
            >>"$results"
done

# The kernel on the native layer: the first kernel row that is not the portable one.
kernel=$(awk '$2 ~ /^kernel\// && $2 != "kernel/portable" { print $2; exit }' "$results")
awk -v runs="$runs" -v kernel="${kernel:-kernel/portable}" '
    # Every row in the time unit of the first, and in the order printed.
    function ns(t, unit) { return unit == "us" ? t * 1000 : unit == "ms" ? t * 1e6 : t }
    {
        t = ns($3, $4)
        if (!($2 in low)) { order[++rows] = $2; low[$2] = high[$2] = t }
        if (t < low[$2]) low[$2] = t
        if (t > high[$2]) high[$2] = t
        time[$1, $2] = t
    }
    END {
        for (run = 1; run <= runs; run++) {
            for (i = 1; i <= rows; i++) {
                b = order[i]
                r = time[run, kernel] / time[run, b]
                if (run == 1 || r < rlow[b]) rlow[b] = r
                if (run == 1 || r > rhigh[b]) rhigh[b] = r
            }
        }
        # The first column as wide as the longest row name.
        width = length("benchmark")
        for (i = 1; i <= rows; i++) if (length(order[i]) > width) width = length(order[i])
        printf "%d runs: time per 512 bytes, and times faster than %s in the same run\n", runs, kernel
        printf "%-*s %25s %20s\n", width, "benchmark", "time (ns)", "times faster"
        for (i = 1; i <= rows; i++) {
            b = order[i]
            printf "%-*s %11.4g to %-10.4g %8.3g to %-8.3g\n", width, b, low[b], high[b], rlow[b], rhigh[b]
        }
    }' "$results"
