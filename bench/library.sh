#!/usr/bin/env bash
# Runs the library's rows of the benchmark once (medians of REPETITIONS,
# default 5) and prints each row's rate beside memcpy's of the same bytes in
# the same run, and how many times memcpy's time it takes.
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
            gsub(/"/, "", $1); sub(/_median$/, "", $1)
            n = split($1, part, "/")
            size = part[n]
            if (part[1] == "memcpy") { copy[size] = $6; next }
            if ($1 !~ filter) next
            rows[++count] = $1; rate[$1] = $6; sizeof[$1] = size
        }
        END {
            printf "%-42s %12s %12s %10s\n", "row", "GB/s", "memcpy GB/s", "x memcpy"
            for (i = 1; i <= count; i++) {
                r = rows[i]; c = copy[sizeof[r]]
                printf "%-42s %12.2f %12.2f %10.2f\n", r, rate[r] / 1e9, c / 1e9, c / rate[r]
            }
        }'
