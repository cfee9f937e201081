#!/usr/bin/env bash
# Checks the figure generator's own check of what it reads: it draws from the
# program's output as printed, and refuses that output with one line fewer or
# one more, or with any one byte changed of the lines it draws from: each of
# the 32 bytes of the four loaded vectors and of the four vectors gathered in
# pass 0 (lines 1-4 and 6-9), and the first, a middle and the last byte of
# the plane dump (lines 593-624).
# Usage: figurescases.sh PROGRAM GENERATOR
set -euo pipefail
program=$1
generator=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" >"$work/printed.txt"

bad=0
# expect pass|fail WHAT FILE: the generator's verdict on FILE; a refusal must
# say why and draw nothing.
expect() {
    local want=$1 what=$2 got=pass
    rm -rf "$work/out"
    mkdir "$work/out"
    "$generator" "$work/out" <"$3" >/dev/null 2>"$work/why.txt" || got=fail
    if [ "$got" = fail ] && { [ ! -s "$work/why.txt" ] || [ -n "$(ls "$work/out")" ]; }; then
        got="fail without a reason, or with a figure drawn"
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}
# The printed text with value LANE (0 first) of line LINE one more, modulo 256.
changed() {
    awk -v line="$1" -v lane="$2" '
        function value(h,    i, x) { for (i = 1; i <= length(h); i++) x = 16 * x + index("0123456789abcdef", substr(h, i, 1)) - 1; return x }
        NR == line {
            label = ""
            if (match($0, /^[a-z]+\[[01]\] = /)) { label = substr($0, 1, RLENGTH); $0 = substr($0, RLENGTH + 1) }
            n = split($0, v, ",")
            v[lane + 1] = sprintf("%x", (value(v[lane + 1]) + 1) % 256)
            $0 = v[1]; for (i = 2; i <= n; i++) $0 = $0 "," v[i]
            $0 = label $0
        }
        { print }' "$work/printed.txt" >"$work/changed.txt"
    echo "$work/changed.txt"
}

expect pass "as printed" "$work/printed.txt"
head -n 623 "$work/printed.txt" >"$work/short.txt"
expect fail "623 lines" "$work/short.txt"
{ cat "$work/printed.txt"; echo; } >"$work/long.txt"
expect fail "625 lines, the last one empty" "$work/long.txt"
for line in 1 2 3 4 6 7 8 9; do
    for lane in 0 1 2 3 4 5 6 7; do
        expect fail "line $line, lane $lane one more" "$(changed "$line" "$lane")"
    done
done
expect fail "the first byte of the plane dump one more" "$(changed 593 0)"
expect fail "a middle byte of the plane dump one more" "$(changed 608 9)"
expect fail "the last byte of the plane dump one more" "$(changed 624 15)"
exit "$bad"
