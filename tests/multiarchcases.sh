#!/usr/bin/env bash
# Checks multiarch.sh itself, on this build's library packages beside the
# same packages labelled for another architecture (their libraries moved to
# its multiarch directory): it passes them, and fails, saying why, with
# Multi-Arch taken out of one, and with a file they share made to differ:
# the header, and the manual page gzipped with a time in its header.
# Skipped (exit 77) without dpkg-deb or dpkg-architecture.
# Usage: multiarchcases.sh BUILD-DIR
set -euo pipefail
here=$(dirname "$0")

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-architecture >/dev/null; then
    echo "SKIPPED: no dpkg-deb or dpkg-architecture (Debian's dpkg and dpkg-dev) to make the packages with" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$1/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
mkdir "$work/this"
mv "$work"/out/libbitplanes*.deb "$work/this/"
arch=$(dpkg-deb -f "$work"/this/libbitplanes1_*.deb Architecture)
version=$(dpkg-deb -f "$work"/this/libbitplanes1_*.deb Version)
other=$([ "$arch" = armhf ] && echo arm64 || echo armhf)
multiarch() { dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null; }

bad=0
# expect pass|fail WHAT EDIT [REASON]: this build's packages beside the same
# packages for the other architecture, unpacked in runtime/ and dev/ and
# changed by EDIT, a shell command run there; a failure must say REASON.
expect() {
    local want=$1 what=$2 reason=${4:-} got=pass tree=$work/tree package
    rm -rf "$tree" "$work/that"
    mkdir -p "$tree" "$work/that"
    dpkg-deb -R "$work"/this/libbitplanes1_*.deb "$tree/runtime"
    dpkg-deb -R "$work"/this/libbitplanes-dev_*.deb "$tree/dev"
    for package in runtime dev; do
        mv "$tree/$package/usr/lib/$(multiarch "$arch")" "$tree/$package/usr/lib/$(multiarch "$other")"
        sed -i "s/^Architecture: .*/Architecture: $other/" "$tree/$package/DEBIAN/control"
    done
    (cd "$tree" && eval "$3")
    for package in runtime dev; do
        dpkg-deb --root-owner-group -Zxz -b "$tree/$package" "$work/that" >/dev/null
    done
    "$here"/multiarch.sh "$work/this" "$work/that" >/dev/null 2>"$work/why.txt" || got=fail
    if [ "$got" = fail ] && ! grep -qF "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; cat "$work/why.txt" >&2; bad=1; }
}
expect pass "beside the same for $other" :
expect fail "libbitplanes-dev without Multi-Arch" "sed -i '/^Multi-Arch:/d' dev/DEBIAN/control" \
    "libbitplanes-dev_${version}_$other.deb says Multi-Arch"
expect fail "the header changed" "echo '/* */' >>dev/usr/include/bitplanes.h" \
    "usr/include/bitplanes.h differs"
expect fail "the manual page gzipped with its name and time" \
    "cd dev/usr/share/man/man3; gzip -dc bitplanes.3.gz >bitplanes.3; rm bitplanes.3.gz; gzip -9 bitplanes.3" \
    "usr/share/man/man3/bitplanes.3.gz differs"
exit "$bad"
