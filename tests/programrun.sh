#!/usr/bin/env bash
# The program as a process, for builds whose suite cannot start processes
# itself (WebAssembly, under its emulator): it prints the model's text, 624
# lines, the same bytes on every run and whatever its arguments; and with its
# standard output on a full device it runs to its end, says so on standard
# error and exits with 1.
# Usage: programrun.sh PROGRAM MODELTEXT [EMULATOR...]
set -euo pipefail
program=$1
model=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fault() {
    echo "$*" >&2
    bad=1
}

"$@" "$model" >"$work/model.txt"
"$@" "$program" >"$work/first.txt" 2>"$work/err.txt" || fault "the program exits with $?"
[ ! -s "$work/err.txt" ] || fault "the program writes to standard error: $(cat "$work/err.txt")"
echo "the program prints $(wc -l <"$work/first.txt") lines"
[ "$(wc -l <"$work/first.txt")" -eq 624 ] || fault "not 624 lines"
cmp -s "$work/model.txt" "$work/first.txt" || fault "the program does not print the model's text"
for again in 2 3; do
    "$@" "$program" >"$work/again.txt"
    cmp -s "$work/first.txt" "$work/again.txt" || fault "run $again prints other bytes"
done
"$@" "$program" -h --version /nonexistent "" >"$work/args.txt"
cmp -s "$work/first.txt" "$work/args.txt" || fault "arguments change what it prints"

status=0
"$@" "$program" >/dev/full 2>"$work/err.txt" || status=$?
echo "on a full device: exit status $status, \"$(cat "$work/err.txt")\""
[ "$status" -eq 1 ] || fault "on a full device the program exits with $status, not 1"
[ "$(cat "$work/err.txt")" = "bitplanes: cannot write standard output: No space left on device" ] ||
    fault "on a full device the program does not say so"
exit "$bad"
