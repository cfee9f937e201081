#!/usr/bin/env bash
# Checks a manual page (plain or gzipped): mandoc's linter finds nothing in
# it, at every level down to style; man renders it without a warning, and
# the same in the C locale as in UTF-8, but for glyphs ASCII has; its
# nesting is balanced (each .RS closed by an .RE before the next section or
# subsection); and, given the PROGRAM, each command of
# its EXAMPLES section ("$ " and the command, in an .EX block) prints what
# the page shows under it, run by the shell with "bitplanes" being PROGRAM
# (through EMULATOR, if given).
# Exits 77 (skipped) when mandoc or man is missing.
# Usage: manpage.sh PAGE [PROGRAM [EMULATOR...]]
set -euo pipefail
page=$1
program=${2:-}
shift $(($# > 1 ? 2 : 1))
emulator=("$@")

for tool in mandoc man; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: no $tool (Debian's mandoc and man-db) to check the manual page with" >&2
        exit 77
    fi
done

# mandoc reads a gzipped page as it is.
if ! mandoc -T lint -W all "$page"; then
    echo "mandoc -T lint finds fault with $page" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/rendered" 2>"$work/warnings"
# A command's page says how it exits, a function's what it returns.
outcome="EXIT STATUS"
if gzip -dcf "$page" | grep -qE '^\.TH +[^ ]+ +3 '; then
    outcome="RETURN VALUE"
fi
if [ -s "$work/warnings" ] || ! grep -q '^NAME$' "$work/rendered" || ! grep -qx "$outcome" "$work/rendered"; then
    cat "$work/warnings" >&2
    echo "man does not render $page cleanly" >&2
    exit 1
fi
echo "$page: no lint, renders as $(wc -l <"$work/rendered") lines ($(head -1 "$work/rendered" | tr -s ' '))"

# In the C locale, where a fresh user's man renders it in ASCII, it must
# read as in UTF-8, but for the glyphs that ASCII draws as such: hyphens,
# quotes and rules. A sign like a multiplication or a ceiling has no such
# form, and comes out as a stray letter or |~.
LC_ALL=C MANWIDTH=80 man -l "$page" >"$work/c" 2>/dev/null
# sed reads its script's glyphs as UTF-8 whatever the caller's locale.
LC_ALL=C.UTF-8 sed "s/‐/-/g; s/─/-/g; s/[“”]/\"/g; s/[‘’]/'/g" "$work/rendered" >"$work/ascii"
if ! cmp -s "$work/ascii" "$work/c"; then
    { diff "$work/ascii" "$work/c" || true; } | sed -n 's/^> /   /p' | head -5 >&2
    echo "$page reads otherwise in the C locale (LANG=C man -l), as above" >&2
    exit 1
fi
echo "it reads the same in the C locale"

gzip -dcf "$page" >"$work/page"
# mandoc and man close an .RS left open at the next heading without a word,
# and what follows renders one level too deep up to there; they catch an .RE
# with no .RS and an .RS open at the end.
if ! awk '
    /^\.(SH|SS)( |$)/ && depth > 0 { printf "line %d: %s with %d .RS still open\n", NR, $1, depth; bad = 1 }
    /^\.RS( |$)/ { depth++ }
    /^\.RE( |$)/ && depth > 0 { depth-- }
    END { exit bad }' "$work/page" >&2; then
    echo "the nesting of $page is broken: an .RS runs on into the next section" >&2
    exit 1
fi
echo "its nesting is balanced: each .RS closed in its section"
[ -n "$program" ] || exit 0

# The examples as "command" and "output" lines, the page's escapes read.
examples=$(awk '
    /^\.SH( |$)/ { inside = $0 ~ /^\.SH "?EXAMPLES"?$/ }
    !inside { next }
    /^\.EX( |$)/ { example = 1; next }
    /^\.EE( |$)/ { example = 0; next }
    !example { next }
    {
        s = $0
        gsub(/\\e/, "\001", s); gsub(/\\-/, "-", s); gsub(/\\\(aq/, "\047", s)
        gsub(/\\\(dq/, "\"", s); gsub(/\\&/, "", s)
        if (s ~ /\\/ || s ~ /^[.\047]/) { printf "line %d: no example can be read from \"%s\"\n", NR, $0 > "/dev/stderr"; exit 1 }
        gsub(/\001/, "\\", s)
        if (s ~ /^\$ /) print "command\t" substr(s, 3); else print "output\t" s
    }' "$work/page")

# "bitplanes" in the examples is the program under test.
mkdir "$work/bin"
printf '#!/bin/sh\nexec %s "$@"\n' "$(printf '%q ' "${emulator[@]}" "$program")" >"$work/bin/bitplanes"
chmod +x "$work/bin/bitplanes"
bad=0
run=0
# Runs the command read last, as a user's shell would, and compares.
check() {
    [ -n "${command:-}" ] || return 0
    run=$((run + 1))
    PATH="$work/bin:$PATH" bash -c "$command" >"$work/printed" 2>/dev/null || true
    if ! cmp -s "$work/expected" "$work/printed"; then
        echo "\"$command\" does not print what the page shows:" >&2
        diff "$work/expected" "$work/printed" >&2 || true
        bad=1
    fi
}
command=""
while IFS=$'\t' read -r kind text; do
    [ -n "$kind" ] || continue
    if [ "$kind" = command ]; then
        check
        command=$text
        : >"$work/expected"
    elif [ -n "$command" ]; then
        printf '%s\n' "$text" >>"$work/expected"
    else
        echo "the example \"$text\" follows no command" >&2
        bad=1
    fi
done <<<"$examples"
check
if [ "$run" -eq 0 ]; then
    echo "no command in the page's EXAMPLES" >&2
    exit 1
fi
[ "$bad" -eq 0 ] || exit 1
echo "its $run examples print what it shows"
