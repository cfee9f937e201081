#!/usr/bin/env bash
# Installs the build into a scratch directory, as cmake --install does, and
# checks that every installed README (share/doc/*/README.md), and every page
# it links, finds each file it links to (an image or a page, by a path
# relative to it) installed beside it.
# Usage: installedlinks.sh BUILD-DIR
#        DOC=DIR installedlinks.sh   (checks DIR, an installed share/doc/PACKAGE, instead)
set -euo pipefail

docs=${DOC:-}
if [ -z "$docs" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cmake --install "$1" --prefix "$work/usr" >"$work/install.log" ||
        { cat "$work/install.log" >&2; exit 1; }
    docs=$(printf '%s\n' "$work"/usr/share/doc/*)
fi

bad=0
for doc in $docs; do
    [ -f "$doc/README.md" ] || { echo "no README.md installed in share/doc/${doc##*/}" >&2; bad=1; continue; }
    pages=(README.md)
    checked=" "
    while [ ${#pages[@]} -gt 0 ]; do
        page=${pages[0]}
        pages=("${pages[@]:1}")
        [[ $checked != *" $page "* ]] || continue
        checked+="$page "
        # Markdown links and images, ](target), less web addresses and
        # anchors; none at all in the README is said below, not taken for
        # grep's failure.
        links=$({ grep -oE '\]\([^)]+\)' "$doc/$page" || true; } | sed -E 's/^\]\(//; s/\)$//; s/#.*//' |
            { grep -vE '^([a-z]+:|$)' || true; } | sort -u)
        if [ -z "$links" ] && [ "$page" = README.md ]; then
            echo "the installed ${doc##*/} README links to no file: this check reads no link" >&2
            bad=1
        fi
        for link in $links; do
            if [ -f "$doc/$link" ]; then
                echo "found: ${doc##*/}/$link, which $page links"
                [[ $link != *.md ]] || pages+=("$link")
            else
                echo "the installed ${doc##*/}/$page links $link, which is not installed beside it" >&2
                bad=1
            fi
        done
    done
done
exit "$bad"
