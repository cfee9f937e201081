#!/usr/bin/env bash
# Installs the build into a scratch directory, as cmake --install does, and
# checks that every link of the installed README to a file (an image or a
# page, by a path relative to it) finds that file installed beside it.
# Usage: installedlinks.sh BUILD-DIR
#        DOC=DIR installedlinks.sh   (checks DIR, an installed share/doc/bitplanes, instead)
set -euo pipefail

doc=${DOC:-}
if [ -z "$doc" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cmake --install "$1" --prefix "$work/usr" >"$work/install.log" ||
        { cat "$work/install.log" >&2; exit 1; }
    doc=$work/usr/share/doc/bitplanes
fi
[ -f "$doc/README.md" ] || { echo "no README.md installed in share/doc/bitplanes" >&2; exit 1; }

# Markdown links and images, ](target), less web addresses and anchors; none
# at all is said below, not taken for grep's failure.
links=$({ grep -oE '\]\([^)]+\)' "$doc/README.md" || true; } | sed -E 's/^\]\(//; s/\)$//; s/#.*//' |
    { grep -vE '^([a-z]+:|$)' || true; } | sort -u)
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
