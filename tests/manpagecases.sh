#!/usr/bin/env bash
# Checks manpage.sh itself: it passes this build's manual page, and fails,
# saying why, the page changed in ways that mandoc's linter and man let
# through: an example pointed one line off, or shown with a line the
# program does not print; a sign the C locale has no glyph for; an .RE
# dropped, so that what follows renders one level too deep.
# Skipped (exit 77) where manpage.sh is.
# Usage: manpagecases.sh PAGE PROGRAM [EMULATOR...]
set -euo pipefail
page=$1
shift
program=("$@")
here=$(dirname "$0")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dcf "$page" >"$work/built.1"

status=0
"$here"/manpage.sh "$work/built.1" "${program[@]}" >"$work/asbuilt.log" 2>&1 || status=$?
if [ "$status" -eq 77 ]; then
    cat "$work/asbuilt.log" >&2
    exit 77
fi
printf '%-4s %s\n' "$([ "$status" -eq 0 ] && echo pass || echo fail)" "as built"
bad=0
[ "$status" -eq 0 ] || { cat "$work/asbuilt.log" >&2; bad=1; }

# expect WHAT REASON SED-SCRIPT: the page changed by SED-SCRIPT must fail,
# and say REASON.
expect() {
    local what=$1 reason=$2 got=pass
    sed -E "$3" "$work/built.1" >"$work/changed.1"
    if cmp -s "$work/built.1" "$work/changed.1"; then
        got="no change made"
    elif ! "$here"/manpage.sh "$work/changed.1" "${program[@]}" >/dev/null 2>"$work/why.txt"; then
        got=fail
        grep -qF "$reason" "$work/why.txt" || got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = fail ] || { echo "  expected fail" >&2; cat "$work/why.txt" >&2; bad=1; }
}
shown="does not print what the page shows"
expect "sed -n 592p where the page shows line 593" "$shown" 's/sed \\-n 593p/sed \\-n 592p/'
expect "head -n 8 where the page shows nine lines" "$shown" 's/head \\-n 9/head \\-n 8/'
expect "a line the program does not print" "$shown" 's/^cb,f1,24,b1,69,ee,99,7a$/cb,f1,24,b1,69,ee,99,7b/'
expect "a multiplication sign, which the C locale draws as an x" "in the C locale" \
    's/^Then, from line 593, the plane buffer: 32 lines/Then, from line 593, the plane buffer: 32\\(mu16 bytes/'
expect "the first .RE dropped" ".RS still open" '0,/^\.RE$/{/^\.RE$/d}'
expect "the last .RE dropped" ".RS still open" '$!N; /^\.RE\n\.SH SEE ALSO$/s/^\.RE\n//; P; D'
exit "$bad"
