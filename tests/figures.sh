#!/usr/bin/env bash
# The figures, docs/road.svg and docs/planes.svg, against the program.
#
# draw     Draws them into DOCS from what PROGRAM prints, through GENERATOR.
# check    Draws them afresh and fails, naming the file, where one differs
#          from the one in DOCS: run "draw" (cmake --build --preset host
#          --target figures) after a change to what the program prints.
# render   Renders each figure in DOCS to PNG with a real SVG renderer
#          (rsvg-convert, from Debian's librsvg2-bin), so that a figure that
#          does not draw fails; exits 77 (skipped) without one.
#
# Usage: figures.sh draw|check PROGRAM GENERATOR DOCS
#        figures.sh render RSVG-CONVERT DOCS
set -euo pipefail
mode=$1
figures="road.svg planes.svg"

case $mode in
draw)
    "$2" | "$3" "$4"
    ;;
check)
    fresh=$(mktemp -d)
    trap 'rm -rf "$fresh"' EXIT
    "$2" | "$3" "$fresh"
    bad=0
    for f in $figures; do
        if cmp -s "$fresh/$f" "$4/$f"; then
            echo "docs/$f: drawn from the program as it prints now"
        else
            echo "docs/$f differs from what the program prints now: redraw it with" \
                "cmake --build --preset host --target figures" >&2
            bad=1
        fi
    done
    exit "$bad"
    ;;
render)
    if ! command -v "$2" >/dev/null; then
        echo "SKIPPED: no rsvg-convert (Debian's librsvg2-bin) to render the figures with" >&2
        exit 77
    fi
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    for f in $figures; do
        "$2" --format=png --output="$out/$f.png" "$3/$f"
        # A PNG starts with its signature and an IHDR of nonzero size.
        size=$(od -An -tu1 -j16 -N8 "$out/$f.png" | awk '{ print ($1*16777216 + $2*65536 + $3*256 + $4) "x" ($5*16777216 + $6*65536 + $7*256 + $8) }')
        echo "docs/$f renders as a ${size} PNG"
        [ "${size%x*}" -gt 0 ] && [ "${size#*x}" -gt 0 ]
    done
    ;;
*)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
