#!/usr/bin/env bash
# Checks that the library's manual page names the calls bitplanes.h declares,
# no more and no fewer, in its NAME section, and that its SYNOPSIS, as man
# renders it, declares each exactly as the header does (spacing aside).
# Exits 77 (skipped) when man is missing.
# Usage: librarysynopsis.sh HEADER PAGE
set -euo pipefail
header=$1
page=$2

if ! command -v man >/dev/null; then
    echo "SKIPPED: no man (Debian's man-db) to render the manual page with" >&2
    exit 77
fi
# One declaration a line, its spacing made plain.
plain() { tr '\n' ' ' | sed -E 's/;/;\n/g' | sed -E 's/[[:space:]]+/ /g; s/^ //; s/ $//; s/\( /(/g; s/ \)/)/g' | grep .; }

declared=$(awk '/^BITPLANES_API / { inside = 1 } inside { print } /;/ { inside = 0 }' "$header" |
    sed 's/^BITPLANES_API //' | plain | sort)
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
synopsis=$(awk '/^SYNOPSIS$/ { inside = 1; next } /^[A-Z]/ { inside = 0 } inside' <<<"$rendered" |
    grep -v '#include' | plain | sort)
names=$(awk '/^NAME$/ { inside = 1; next } /^[A-Z]/ { inside = 0 } inside' <<<"$rendered" |
    tr '\n' ' ' | sed 's/ - .*//' | tr ', ' '\n\n' | grep . | sort)
calls=$(sed -nE 's/.* \**(bitplanes_[a-z_]+)\(.*/\1/p' <<<"$declared" | sort)

bad=0
if [ -z "$calls" ]; then
    echo "$header declares no call" >&2
    exit 1
fi
if [ "$names" != "$calls" ]; then
    printf 'the page names\n%s\nwhere %s declares\n%s\n' "$names" "$header" "$calls" >&2
    bad=1
fi
if [ "$synopsis" != "$declared" ]; then
    echo "the page's SYNOPSIS and $header differ:" >&2
    diff <(echo "$declared") <(echo "$synopsis") >&2 || true
    bad=1
fi
[ "$bad" -ne 0 ] || echo "the page names and declares the $(grep -c . <<<"$calls") calls of $header as it does"
exit "$bad"
