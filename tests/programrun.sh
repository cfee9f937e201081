#!/usr/bin/env bash
# The program as a process, for builds whose suite cannot start processes
# itself (WebAssembly, under its emulator): it prints the model's text, 624
# lines, the same bytes on every run and whatever its arguments; with its
# standard output on a full device it runs to its end, says so on standard
# error and exits with 1; and on a pipe that nobody reads it ends quietly
# with status 141, as a native program that SIGPIPE ends.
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

# A pipe whose one reader is gone before the program starts: opened for
# reading and writing (which does not wait for a reader), opened again for
# writing alone, then the first descriptor closed.
mkfifo "$work/pipe"
exec {both}<>"$work/pipe"
exec {writer}>"$work/pipe"
exec {both}<&-
status=0
"$@" "$program" >&"$writer" 2>"$work/err.txt" || status=$?
exec {writer}>&-
echo "on a pipe nobody reads: exit status $status, \"$(cat "$work/err.txt")\""
[ "$status" -eq 141 ] || fault "on a pipe nobody reads the program exits with $status, not 141"
[ ! -s "$work/err.txt" ] || fault "on a pipe nobody reads the program writes to standard error"
exit "$bad"
