#!/usr/bin/env bash
# Checks consumer.sh itself: it fails, saying why, where the tools it reads
# are stand-ins that put a fault in what they tell it: a program that
# round-trips but exits with 1 (in the emulator's place), a readelf that
# finds libbitplanes.so.1 needed by no program and one that finds it needed
# by every program, and a pkg-config that reads a bitplanes.pc whose libdir
# is the prefix's plain lib/, where the library is not.
# Skipped (exit 77) where consumer.sh is.
# Usage: consumercases.sh BUILD-DIR CC CXX READELF
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
cc=$2
cxx=$3
readelf=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# standin NAME BODY: an executable script, its body run by sh.
standin() {
    printf '#!/bin/sh\n%s\n' "$2" >"$work/$1"
    chmod +x "$work/$1"
}
standin failing '"$@"; exit 1'
standin noneeded "\"$readelf\" \"\$@\" | grep -vF '[libbitplanes.so.1]'"
standin allneeded "\"$readelf\" \"\$@\"; echo ' 0x0000000000000001 (NEEDED) Shared library: [libbitplanes.so.1]'"
pkgconfig=$(command -v pkg-config || command -v pkgconf || true)
if [ -n "$pkgconfig" ]; then
    mkdir "$work/pc"
    standin bin/pkg-config "sed 's|^libdir=.*|libdir=\${prefix}/lib|' \"\$PKG_CONFIG_LIBDIR/bitplanes.pc\" \
>\"$work/pc/bitplanes.pc\" && PKG_CONFIG_LIBDIR=\"$work/pc\" exec \"$pkgconfig\" \"\$@\""
fi

bad=0
# expect WHAT REASON ARGS...: consumer.sh ARGS must fail, and say REASON.
expect() {
    local what=$1 reason=$2 status=0 got=fail
    shift 2
    "$here"/consumer.sh "$@" >/dev/null 2>"$work/why.txt" || status=$?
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

expect "the programs exit with 1" "find_package, C, shared: failed" \
    "$build" "$cc" "$cxx" "$readelf" - "$work/failing"
expect "readelf finds libbitplanes.so.1 needed by none" \
    "roundtrip: needs libbitplanes.so.1 at run time: no, where it should be yes" \
    "$build" "$cc" "$cxx" "$work/noneeded" -
expect "readelf finds libbitplanes.so.1 needed by all" \
    "roundtripstatic: needs libbitplanes.so.1 at run time: yes, where it should be no" \
    "$build" "$cc" "$cxx" "$work/allneeded" -
PATH=$work/bin:$PATH expect "bitplanes.pc's libdir the prefix's lib/" "pkg-config's libdir is " \
    "$build" "$cc" "$cxx" "$readelf" -
exit "$bad"
