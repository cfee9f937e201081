#!/usr/bin/env bash
# Checks package.sh itself: it passes this build's package, and fails that
# package rebuilt with a known fault: labelled for another architecture (as
# if an ARM package had been built from this machine's program), without its
# Depends, with a Depends typed in rather than read off the program, without
# its manual page, or with a gzipped file whose header holds its name or a
# time (which must be said). And where it makes the package twice itself, it
# fails when the two differ, as they do when the second is dated otherwise.
# Each fault must be found by package.sh's own checks: lintian, run on the
# package as built, is a stand-in that finds nothing on the faulty ones.
# Skipped (exit 77) where package.sh is.
# Usage: packagecases.sh BUILD-DIR DEB-ARCH PROGRAM STRIP READELF [EMULATOR...]
set -euo pipefail
build=$1
arch=$2
here=$(dirname "$0")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/bitplanes_*.deb)
shift 2

# The package as built, which also tells whether the tools are here.
status=0
DEB=$deb "$here"/package.sh "$build" "$arch" "$@" >"$work/asbuilt.log" 2>&1 || status=$?
if [ "$status" -eq 77 ]; then
    cat "$work/asbuilt.log" >&2
    exit 77
fi
version=$(dpkg-deb -f "$deb" Version)

# Stand-ins on PATH for the faulty packages: a lintian that finds nothing,
# and a cpack that dates the second package of a run a day after 1970 began,
# as if it dated by the clock (the first, by the changelog, as cpack does).
realcpack=$(command -v cpack)
mkdir "$work/bin"
printf '#!/bin/sh\n' >"$work/bin/lintian"
cat >"$work/bin/cpack" <<EOF
#!/bin/sh
if [ -e "$work/dated" ]; then export SOURCE_DATE_EPOCH=86400; fi
touch "$work/dated"
exec "$realcpack" "\$@"
EOF
chmod +x "$work/bin/lintian" "$work/bin/cpack"
PATH=$work/bin:$PATH

bad=0
# expect pass|fail WHAT DEB ARCH: package.sh's verdict on DEB as a package for
# ARCH, or on the package it makes itself when DEB is empty. A failure must
# say $reason when that is set.
reason=""
expect() {
    local want=$1 what=$2 got=pass
    DEB=$3 "$here"/package.sh "$build" "$4" "${@:5}" >/dev/null 2>"$work/why.txt" || got=fail
    if [ "$got" = fail ] && [ -n "$reason" ] && ! grep -qF "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; cat "$work/why.txt" >&2; bad=1; }
}
# The package rebuilt after EDIT (a shell command run in its unpacked tree),
# named for ARCH.
rebuilt() {
    local edit=$1 for=$2 tree=$work/tree
    rm -rf "$tree"
    dpkg-deb -R "$deb" "$tree"
    (cd "$tree" && eval "$edit")
    sed -i "s/^Architecture: .*/Architecture: $for/" "$tree/DEBIAN/control"
    mkdir -p "$work/$for"
    dpkg-deb --root-owner-group -Zxz -b "$tree" "$work/$for/bitplanes_${version}_$for.deb" >/dev/null
    echo "$work/$for/bitplanes_${version}_$for.deb"
}

other=$([ "$arch" = armhf ] && echo arm64 || echo armhf)
printf '%-4s %s\n' "$([ "$status" -eq 0 ] && echo pass || echo fail)" "as built"
[ "$status" -eq 0 ] || { cat "$work/asbuilt.log" >&2; bad=1; }
expect fail "this program labelled $other" "$(rebuilt : "$other")" "$other" "$@"
expect fail "no Depends" "$(rebuilt "sed -i '/^Depends:/d' DEBIAN/control" "$arch")" "$arch" "$@"
expect fail "Depends: libc6 (>= 2.17), typed in" \
    "$(rebuilt "sed -i 's/^Depends:.*/Depends: libc6 (>= 2.17)/' DEBIAN/control" "$arch")" "$arch" "$@"
expect fail "no manual page" \
    "$(rebuilt "rm usr/share/man/man1/bitplanes.1.gz; sed -i '/bitplanes.1.gz/d' DEBIAN/md5sums" "$arch")" \
    "$arch" "$@"

# A file of the package gzipped again with a fault in its header alone: its
# md5sum follows.
md5='; sed -i "s|^[0-9a-f]*  $f\$|$(md5sum $f)|" DEBIAN/md5sums'
reason="holds a file name in its gzip header"
expect fail "changelog.gz with its name in the header" \
    "$(rebuilt 'f=usr/share/doc/bitplanes/changelog.gz; gzip -dc $f >changelog; touch -d @0 changelog;
        gzip -9 changelog 2>/dev/null; mv changelog.gz $f'"$md5" "$arch")" "$arch" "$@"
reason="holds a time in its gzip header"
expect fail "the manual page with a time in its header" \
    "$(rebuilt 'f=usr/share/man/man1/bitplanes.1.gz; printf "\001" >byte;
        dd if=byte of=$f bs=1 seek=4 conv=notrunc status=none; rm byte'"$md5" "$arch")" "$arch" "$@"
reason="two packages made from the same tree differ"
expect fail "a second package dated otherwise" "" "$arch" "$@"
exit "$bad"
