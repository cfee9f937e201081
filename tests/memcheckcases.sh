#!/usr/bin/env bash
# Checks memcheck.sh's judgement on PROGRAM's own memcheck log, changed in
# known ways: the plane buffer's size may be split any way between calloc's
# two arguments, but a buffer of another size, a second calloc, a buffer not
# freed, a leak or an error exit must each fail.
# Usage: VALGRIND=... memcheckcases.sh PROGRAM
set -euo pipefail
here=$(dirname "$0")

log=$("${VALGRIND:-valgrind}" --trace-malloc=yes --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --error-exitcode=99 "$1" 2>&1 >/dev/null)
call='(calloc\()512,1(\) = )(0x[0-9A-Fa-f]+)'
# Text goes to each reader as a here-string: grep -q stops at its first match,
# and would kill a writer on a pipe with SIGPIPE.
if ! grep -qE -- "-- $call\$" <<<"$log"; then
    echo "no calloc(512,1) in the program's log to vary" >&2
    exit 1
fi

block=$(sed -nE "s/.*-- $call\$/\3/p" <<<"$log")

bad=0
expect() {
    local want=$1 what=$2 text=$3 status=${4:-0} got=pass
    "$here"/memcheck.sh - "$status" <<<"$text" >/dev/null 2>&1 || got=fail
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}
vary() { sed -E "$1" <<<"$log"; }

expect pass "as run" "$log"
expect pass "calloc(1,512)" "$(vary "s/$call/\\11,512\\2\\3/")"
expect pass "calloc(256,2)" "$(vary "s/$call/\\1256,2\\2\\3/")"
expect fail "calloc(513,1)" "$(vary "s/$call/\\1513,1\\2\\3/")"
expect fail "a second calloc" "$(vary "s/^(--[0-9]+-- )$call\$/&\\n\\1\\2512,1\\30x1/")"
expect fail "the buffer not freed" "$(vary "/-- free\\($block\\)\$/d")"
expect fail "a leak" "$(vary 's/All heap blocks were freed -- no leaks are possible/LEAK SUMMARY:/')"
expect fail "an error exit" "$log" 99
exit "$bad"
