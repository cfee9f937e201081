#!/usr/bin/env bash
# Runs PROGRAM under valgrind's memcheck and fails on any memory error or
# leak, or unless the program's one allocation, the zeroed 512-byte plane
# buffer, is made by one calloc and freed once. (The C library's own stdout
# buffer comes and goes as well, by malloc; memcheck's leak check covers it.)
#
# Usage: memcheck.sh PROGRAM
#        memcheck.sh - STATUS    (judges a memcheck log, with --trace-malloc=yes,
#                                 read on standard input, of a run that exited
#                                 with STATUS)
set -euo pipefail

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
if [ "$1" = - ]; then
    cat >"$log"
    status=$2
else
    "${VALGRIND:-valgrind}" --trace-malloc=yes --leak-check=full --show-leak-kinds=all \
        --errors-for-leak-kinds=all --error-exitcode=99 "$1" >/dev/null 2>"$log" ||
        status=$?
fi

# Each calloc as "count size address", whatever the split of its size.
callocs=$(sed -nE 's/^--[0-9]+-- calloc\(([0-9]+),([0-9]+)\) = (0x[0-9A-Fa-f]+)$/\1 \2 \3/p' "$log")
count=$(grep -c . <<<"$callocs" || true)
size=$(awk 'NR == 1 { print $1 * $2 }' <<<"$callocs")
block=$(awk 'NR == 1 { print $3 }' <<<"$callocs")
freed=$([ -n "$block" ] && grep -cE "^--[0-9]+-- free\\($block\\)$" "$log" || true)
echo "exit status $status; $count calloc, of ${size:-0} bytes, freed ${freed:-0} time(s)"
grep -E '== (ERROR SUMMARY|All heap blocks|total heap usage|   definitely|   indirectly|   still reachable)' "$log" || true

if [ "$status" -ne 0 ] || [ "$count" -ne 1 ] || [ "$size" != 512 ] || [ "$freed" != 1 ] ||
    ! grep -q 'All heap blocks were freed -- no leaks are possible' "$log"; then
    echo "memcheck failed" >&2
    exit 1
fi
