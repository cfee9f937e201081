#!/usr/bin/env bash
# Runs the library's rows of the benchmark once (medians of REPETITIONS,
# default 5) and prints each row's rate beside memcpy's of the same bytes in
# the same run, and how many times memcpy's time it takes; a row of planes
# just past a power of two apart (16MiB+) also says how many times its own
# time the power of two's row took.
#
# Usage: bench/library.sh [REPETITIONS] [BENCHMARK] [FILTER]
#   BENCHMARK: build/host/bench/bitplanes-bench
#   FILTER: a regular expression of rows, such as '/16/' for 16-bit elements alone
set -euo pipefail
repetitions=${1:-5}
[ "$repetitions" -ge 2 ] || { echo "REPETITIONS must be 2 or more, for a median" >&2; exit 2; }
bench=${2:-$(dirname "$0")/../build/host/bench/bitplanes-bench}
filter=${3:-.}

# Google Benchmark's CSV: name, iterations, real time, cpu time, unit, bytes_per_second, ...
"$bench" --benchmark_filter="^(memcpy/|library/.*($filter))" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, -v filter="$filter" '
        $1 ~ /_median"$/ {
            gsub(/"/, "", $1); sub(/_median$/, "", $1); sub(/\/real_time$/, "", $1)
            # What a row is measured on: its size, and its threads.
            if ($1 ~ /^memcpy\//) { on = substr($1, 8); copy[on] = $6; next }
            if ($1 !~ filter) next
            on = $1; sub(/^library\/[^\/]+\/[^\/]+\/[^\/]+\//, "", on)
            rows[++count] = $1; rate[$1] = $6; sizeof[$1] = on
        }
        END {
            printf "%-46s %10s %12s %9s %10s\n", "row", "GB/s", "memcpy GB/s", "x memcpy", "x stride"
            for (i = 1; i <= count; i++) {
                r = rows[i]; on = sizeof[r]; plain = on; sub(/\+$/, "", plain); c = copy[plain]
                apart = ""
                if (on != plain) {
                    pow2 = r; sub(/\+$/, "", pow2)
                    if (pow2 in rate) apart = sprintf("%.2f", rate[r] / rate[pow2])
                }
                printf "%-46s %10.2f %12.2f %9.2f %10s\n", r, rate[r] / 1e9, c / 1e9, c / rate[r], apart
            }
        }'
