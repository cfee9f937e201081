#!/usr/bin/env bash
# Checks a manual page (plain or gzipped): mandoc's linter finds nothing in
# it, at every level down to style, and man renders it without a warning.
# Exits 77 (skipped) when mandoc or man is missing.
# Usage: manpage.sh PAGE
set -euo pipefail
page=$1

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
rendered=$(mktemp)
warnings=$(mktemp)
trap 'rm -f "$rendered" "$warnings"' EXIT
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$rendered" 2>"$warnings"
if [ -s "$warnings" ] || ! grep -q '^NAME$' "$rendered" || ! grep -q '^EXIT STATUS$' "$rendered"; then
    cat "$warnings" >&2
    echo "man does not render $page cleanly" >&2
    exit 1
fi
echo "$page: no lint, renders as $(wc -l <"$rendered") lines ($(head -1 "$rendered" | tr -s ' '))"
