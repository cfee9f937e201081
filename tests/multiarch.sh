#!/usr/bin/env bash
# Checks that the library's packages of two architectures install side by
# side, as Multi-Arch: same lets them: libbitplanes1 and libbitplanes-dev of
# each say Multi-Arch: same, and unpacked side by side, the files the two
# architectures have in common are the same, byte for byte (a link, the
# same link), since dpkg shares them between the two.
# Each of A and B is a build directory, whose packages cpack makes, or a
# directory of packages.
# Exits 77 (skipped) when a build directory is not there, or when dpkg-deb
# is missing.
# Usage: multiarch.sh A B
set -euo pipefail

if ! command -v dpkg-deb >/dev/null; then
    echo "SKIPPED: no dpkg-deb (Debian's dpkg) to unpack the packages with" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fault() {
    echo "$*" >&2
    bad=1
}

# unpack SIDE DIR: the two packages of DIR's architecture into SIDE/, the
# architecture in arch[SIDE].
declare -A arch=()
unpack() {
    local side=$1 debs=$2 package deb
    if [ -f "$debs/CPackConfig.cmake" ]; then
        cpack --config "$debs/CPackConfig.cmake" -B "$work/$side.debs" >"$work/$side.log" 2>&1 ||
            { cat "$work/$side.log" >&2; exit 1; }
        debs=$work/$side.debs
    elif [ ! -d "$debs" ]; then
        echo "SKIPPED: no build at $debs to compare this build's packages with" >&2
        exit 77
    fi
    mkdir -p "$work/$side"
    for package in libbitplanes1 libbitplanes-dev; do
        deb=$(find "$debs" -maxdepth 1 -name "${package}_*.deb" | head -1)
        [ -n "$deb" ] || { fault "no $package in $debs"; continue; }
        arch[$side]=$(dpkg-deb -f "$deb" Architecture)
        [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] ||
            fault "$(basename "$deb") says Multi-Arch: \"$(dpkg-deb -f "$deb" Multi-Arch)\", not same"
        dpkg-deb -x "$deb" "$work/$side"
    done
}
unpack a "$1"
unpack b "$2"
[ "$bad" -eq 0 ] || exit 1
[ "${arch[a]}" != "${arch[b]}" ] || { echo "both are for ${arch[a]}" >&2; exit 1; }

# The files and links of each, by their path in the system.
for side in a b; do
    (cd "$work/$side" && find . ! -type d | sort) >"$work/$side.files"
done
shared=$(comm -12 "$work/a.files" "$work/b.files")
[ -n "$shared" ] || fault "the packages of ${arch[a]} and ${arch[b]} share no file: nothing is compared"
for f in $shared; do
    if [ -L "$work/a/$f" ] || [ -L "$work/b/$f" ]; then
        [ "$(readlink "$work/a/$f")" = "$(readlink "$work/b/$f")" ] ||
            fault "${f#./} links to $(readlink "$work/a/$f") in ${arch[a]}, to $(readlink "$work/b/$f") in ${arch[b]}"
    else
        cmp -s "$work/a/$f" "$work/b/$f" || fault "${f#./} differs between ${arch[a]} and ${arch[b]}"
    fi
done
echo "libbitplanes1 and libbitplanes-dev, Multi-Arch: same, of ${arch[a]} and ${arch[b]} unpacked side by" \
    "side: $(grep -c . <<<"$shared") files in common, each the same in both; $(comm -3 "$work/a.files" \
    "$work/b.files" | grep -c .) of one alone"
exit "$bad"
