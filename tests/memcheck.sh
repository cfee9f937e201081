#!/usr/bin/env bash
# Runs PROGRAM under valgrind's memcheck and fails on any memory error or
# leak, or unless the program's one allocation, the zeroed 512-byte plane
# buffer, is made once and freed. (The C library's own stdout buffer comes and
# goes as well; memcheck's leak check covers it.)
# Usage: memcheck.sh PROGRAM
set -euo pipefail
program=$1

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"${VALGRIND:-valgrind}" --trace-malloc=yes --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --error-exitcode=99 "$program" >/dev/null 2>"$log" ||
    status=$?

callocs=$(grep -cE '^--[0-9]+-- calloc\(' "$log" || true)
block=$(sed -nE 's/^--[0-9]+-- calloc\(512,1\) = (0x[0-9A-Fa-f]+)$/\1/p' "$log")
freed=$([ -n "$block" ] && grep -cE "^--[0-9]+-- free\\($block\\)$" "$log" || true)
echo "exit status $status; callocs $callocs; plane buffer ${block:-none}, freed $freed times"
grep -E '== (ERROR SUMMARY|All heap blocks|total heap usage|   definitely|   indirectly|   still reachable)' "$log" || true

if [ "$status" -ne 0 ] || [ "$callocs" -ne 1 ] || [ -z "$block" ] || [ "$freed" -ne 1 ] ||
    ! grep -q 'All heap blocks were freed -- no leaks are possible' "$log"; then
    echo "memcheck failed" >&2
    exit 1
fi
