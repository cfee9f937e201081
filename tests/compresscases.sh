#!/usr/bin/env bash
# Checks compress.sh itself: it fails, saying why, where the example's output
# is changed in known ways by a stand-in run in the emulator's place: a
# row's count of samples, its size of the planes compressed and its
# percentage, each one more, and a refused file's reason another.
# Skipped (exit 77) where compress.sh is.
# Usage: compresscases.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The stand-in: runs the program, adds 1 to field FIELD of mono.wav's row,
# and changes its standard error by the sed expression ERRORS.
cat >"$work/changed" <<END
#!/bin/sh
"\$@" >"$work/out" 2>"$work/err"
status=\$?
awk -v field="\${FIELD:-0}" 'field > 0 && \$1 == "mono.wav" { \$field += 1 } { print }' "$work/out"
sed "\${ERRORS:-}" "$work/err" >&2
exit \$status
END
chmod +x "$work/changed"

bad=0
# expect WHAT REASON FIELD ERRORS: compress.sh, its output so changed, must
# fail and say REASON.
expect() {
    local what=$1 reason=$2 status=0 got=fail
    FIELD=$3 ERRORS=$4 "$here"/compress.sh "$program" "$work/changed" >/dev/null 2>"$work/why.txt" ||
        status=$?
    if [ "$status" -eq 77 ]; then
        cat "$work/why.txt" >&2
        exit 77
    elif [ "$status" -eq 0 ]; then
        got=pass
    elif ! grep -qF -- "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = fail ] || { echo "  expected fail" >&2; cat "$work/why.txt" >&2; bad=1; }
}

row="mono.wav: the row reads"
expect "a sample more in mono.wav's row" "$row" 3 ""
expect "a byte more of its planes compressed" "$row" 6 ""
expect "a percent more saved" "$row" 7 ""
expect "8-bit samples refused for another reason" \
    "8bit.wav: refused without a row, saying \"its samples are not 16-bit\"" 0 \
    "s/its samples are not 16-bit/its samples are too few/"
exit "$bad"
