#!/usr/bin/env bash
# Runs COMMAND RUNS times in a row beside LOOPS busy loops (or, given "each",
# one for each processor, at least two), as on a loaded CI machine: it must
# pass every time and print the same every time. A check whose verdict
# depends on how its processes are scheduled (a pipe's writer killed by
# SIGPIPE when its reader stops early, say) fails here, at random. The loops
# end with the runs, and after two minutes whatever happens.
# Usage: repeated.sh RUNS LOOPS|each COMMAND...
set -euo pipefail
runs=$1
loops=$2
shift 2

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
if [ "$loops" = each ]; then
    loops=$(nproc)
    [ "$loops" -ge 2 ] || loops=2
fi
for _ in $(seq "$loops"); do
    timeout 120 sh -c 'while :; do :; done' &
    pids+=($!)
done

# A command that skips (exit 77) skips here too.
"$@" >"$work/first.txt" 2>"$work/err.txt" || {
    status=$?
    cat "$work/first.txt" "$work/err.txt" >&2
    [ "$status" -eq 77 ] && exit 77
    echo "run 1 of $runs beside $loops busy loops: exit status $status" >&2
    exit 1
}
for run in $(seq 2 "$runs"); do
    status=0
    "$@" >"$work/again.txt" 2>"$work/err.txt" || status=$?
    if [ "$status" -ne 0 ] || ! cmp -s "$work/first.txt" "$work/again.txt"; then
        cat "$work/err.txt" >&2
        diff "$work/first.txt" "$work/again.txt" >&2 || true
        echo "run $run of $runs beside $loops busy loops: exit status $status, and the output above" >&2
        exit 1
    fi
done
cat "$work/first.txt"
echo "$runs runs beside $loops busy loops: each passed, and printed the same"
