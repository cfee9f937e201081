#!/usr/bin/env bash
# Installs the build into a scratch directory, as cmake --install does, and
# checks that every link of the installed README to a file (an image or a
# page, by a path relative to it) finds that file installed beside it.
# Usage: installedlinks.sh BUILD-DIR
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
doc=$work/usr/share/doc/bitplanes
[ -f "$doc/README.md" ] || { echo "no README.md installed in share/doc/bitplanes" >&2; exit 1; }

# Markdown links and images, ](target), less web addresses and anchors.
links=$(grep -oE '\]\([^)]+\)' "$doc/README.md" | sed -E 's/^\]\(//; s/\)$//; s/#.*//' |
    grep -vE '^([a-z]+:|$)' | sort -u)
bad=0
for link in $links; do
    if [ -f "$doc/$link" ]; then
        echo "found: $link"
    else
        echo "the installed README links $link, which is not installed beside it" >&2
        bad=1
    fi
done
[ -n "$links" ] || { echo "the installed README links to no file: this check reads no link" >&2; exit 1; }
exit "$bad"
