#!/usr/bin/env bash
# Checks librarypackage.sh itself: it passes this build's packages, and
# fails, saying why, the packages rebuilt with a known fault: a call left out
# of the symbols file, a symbol dated after the package, a symbols file
# without its Build-Depends-Package, libbitplanes-dev without Multi-Arch,
# its guide linking a page it does not hold, no shlibs file, no ldconfig
# trigger, libbitplanes-dev without its Depends, the link libbitplanes.so
# in libbitplanes1, a manual page link left out, a bitplanes.pc for
# /usr/local and one of another version, a CMake package that takes any
# newer version than the one asked for, an unstripped library, the
# packages labelled for another architecture.
# The faults are its own checks' to find: lintian, which it also runs, is
# left out of them.
# Skipped (exit 77) where librarypackage.sh is.
# Usage: librarypackagecases.sh BUILD-DIR DEB-ARCH LIBRARY STATIC-LIBRARY STRIP READELF [CC]
set -euo pipefail
build=$1
arch=$2
library=$(realpath "$3")
here=$(dirname "$0")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
shift 2

# The packages as built, which also tells whether the tools are here.
status=0
DEBS=$work/out "$here"/librarypackage.sh "$build" "$arch" "$@" >"$work/asbuilt.log" 2>&1 || status=$?
if [ "$status" -eq 77 ]; then
    cat "$work/asbuilt.log" >&2
    exit 77
fi
printf '%-4s %s\n' "$([ "$status" -eq 0 ] && echo pass || echo fail)" "as built"
bad=0
[ "$status" -eq 0 ] || { cat "$work/asbuilt.log" >&2; bad=1; }
version=$(dpkg-deb -f "$work"/out/bitplanes_*.deb Version)
runtime=$(basename "$work"/out/libbitplanes[0-9]*_*.deb | sed 's/_.*//')

# expect WHAT REASON EDIT ARCH ARGS...: the packages, unpacked side by side
# in runtime/ and dev/, changed by EDIT (a shell command run there) and
# rebuilt for ARCH, must fail librarypackage.sh ARGS, and say REASON.
expect() {
    local what=$1 reason=$2 edit=$3 for=$4 got=fail tree=$work/tree debs=$work/debs
    rm -rf "$tree" "$debs"
    mkdir -p "$tree" "$debs"
    dpkg-deb -R "$work/out/${runtime}_${version}_$arch.deb" "$tree/runtime"
    dpkg-deb -R "$work/out/libbitplanes-dev_${version}_$arch.deb" "$tree/dev"
    (cd "$tree" && eval "$edit")
    for package in runtime dev; do
        sed -i "s/^Architecture: .*/Architecture: $for/" "$tree/$package/DEBIAN/control"
        dpkg-deb --root-owner-group -Zxz -b "$tree/$package" "$debs" >/dev/null
    done
    cp "$work"/out/bitplanes_*.deb "$debs/bitplanes_${version}_$for.deb"
    if DEBS=$debs LINTIAN=off "$here"/librarypackage.sh "$build" "$for" "${@:5}" >/dev/null 2>"$work/why.txt"; then
        got=pass
    elif ! grep -qF "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = fail ] || { echo "  expected fail" >&2; cat "$work/why.txt" >&2; bad=1; }
}
# A file of a package removed, its md5sum with it.
drop() { echo "rm $1/$2; sed -i '\\|  $2\$|d' $1/DEBIAN/md5sums"; }
lib=usr/lib/$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)

expect "bitplanes_version left out of the symbols file" "its symbols file lists" \
    "sed -i '/bitplanes_version@Base/d' runtime/DEBIAN/symbols" "$arch" "$@"
expect "bitplanes_size dated 9.0.0 in the symbols file" "after the package's" \
    "sed -i 's/bitplanes_size@Base .*/bitplanes_size@Base 9.0.0/' runtime/DEBIAN/symbols" "$arch" "$@"
expect "no Build-Depends-Package in the symbols file" "no line \"* Build-Depends-Package" \
    "sed -i '/^\\* Build-Depends-Package:/d' runtime/DEBIAN/symbols" "$arch" "$@"
expect "libbitplanes-dev without Multi-Arch" "libbitplanes-dev: Multi-Arch is" \
    "sed -i '/^Multi-Arch:/d' dev/DEBIAN/control" "$arch" "$@"
expect "the guide linking a page the package does not hold" "links a file the package does not hold" \
    "echo 'See [the layers](layers.md).' >>dev/usr/share/doc/libbitplanes-dev/README.md" "$arch" "$@"
expect "no shlibs file" "its shlibs file is not" "rm runtime/DEBIAN/shlibs" "$arch" "$@"
expect "no ldconfig trigger" "no trigger to rebuild the library cache" \
    "rm runtime/DEBIAN/triggers" "$arch" "$@"
expect "libbitplanes-dev without Depends" "libbitplanes-dev: Depends is not" \
    "sed -i '/^Depends:/d' dev/DEBIAN/control" "$arch" "$@"
expect "libbitplanes.so in $runtime" "$runtime holds" "mv dev/$lib/libbitplanes.so runtime/$lib/" "$arch" "$@"
expect "no manual page under bitplanes_method" "libbitplanes-dev holds" \
    "$(drop dev usr/share/man/man3/bitplanes_method.3.gz)" "$arch" "$@"
expect "bitplanes.pc for /usr/local" "bitplanes.pc does not name /usr" \
    "sed -i 's|^prefix=/usr\$|prefix=/usr/local|' dev/$lib/pkgconfig/bitplanes.pc" "$arch" "$@"
expect "bitplanes.pc of version 9.9.9" "bitplanes.pc says version \"9.9.9\"" \
    "sed -i 's/^Version: .*/Version: 9.9.9/' dev/$lib/pkgconfig/bitplanes.pc" "$arch" "$@"
# The CMake package's version file, as CMake writes it for another
# compatibility.
cat >"$work/versionfile.cmake" <<'END'
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${FILE} VERSION ${VERSION} COMPATIBILITY ${COMPATIBILITY})
END
expect "a CMake package that takes any newer version" "version file says \"TRUE\" to a request for 0" \
    "cmake -DFILE=dev/$lib/cmake/bitplanes/bitplanesConfigVersion.cmake -DVERSION=$version \
         -DCOMPATIBILITY=AnyNewerVersion -P $work/versionfile.cmake" "$arch" "$@"
expect "the library unstripped" "the library is not the build's, stripped" \
    "cp $library runtime/$lib/" "$arch" "$@"
# Labelled for another architecture, the files moved to its directory.
other=$([ "$arch" = armhf ] && echo arm64 || echo armhf)
otherlib=usr/lib/$(dpkg-architecture -a"$other" -qDEB_HOST_MULTIARCH 2>/dev/null)
expect "this library labelled $other" "the library is for" \
    "for p in runtime dev; do mv \$p/$lib \$p/$otherlib; sed -i 's|$lib|$otherlib|' \$p/DEBIAN/md5sums; done" \
    "$other" "$@"
exit "$bad"
