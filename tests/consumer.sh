#!/usr/bin/env bash
# Builds a library user's programs (tests/consumer/) outside the build tree,
# against libbitplanes as cmake --install puts it in a scratch prefix, and
# runs them: once found by CMake's find_package (the C program with the
# shared and the static library, in a project of C alone; the C++ program),
# once by pkg-config on the compiler's command line (C and C++ with the
# shared library, C linked statically). Each must round-trip what it is
# given, and each must link the library it asked for: the shared one needed
# at run time, the static one not.
#
# On a cross build, CMake finds the package through the cross toolchain
# file, with the prefix added to its root path, as a cross user's own
# toolchain file would; the programs run through EMULATOR.
# Exits 77 (skipped) when pkg-config is missing.
#
# Usage: consumer.sh BUILD-DIR CC CXX READELF TOOLCHAIN-FILE|- [EMULATOR...]
#   CC and CXX may hold options (a Clang target); TOOLCHAIN-FILE is - on a
#   native build.
set -euo pipefail
build=$1
read -ra cc <<<"$2"
read -ra cxx <<<"$3"
readelf=$4
toolchain=$5
shift 5
emulator=("$@")
source=$(cd "$(dirname "$0")/consumer" && pwd)

pkgconfig=$(command -v pkg-config || command -v pkgconf || true)
if [ -z "$pkgconfig" ]; then
    echo "SKIPPED: no pkg-config (Debian's pkgconf) to build against the library with" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }

bad=0
fault() {
    echo "$*" >&2
    bad=1
}
# run WHAT PROGRAM ARGS...: runs it, shows what it printed, and notes a failure.
run() {
    local what=$1
    shift
    if "${emulator[@]}" "$@" >"$work/out.txt" 2>&1; then
        echo "$what: $(cat "$work/out.txt")"
    else
        cat "$work/out.txt" >&2
        fault "$what: failed"
    fi
}
# links PROGRAM yes|no: whether it needs libbitplanes.so.1 at run time.
links() {
    local needs=no
    if "$readelf" -d "$1" | grep -F '(NEEDED)' | grep -qF '[libbitplanes.so.1]'; then
        needs=yes
    fi
    [ "$needs" = "$2" ] || fault "$(basename "$1"): needs libbitplanes.so.1 at run time: $needs, where it should be $2"
}

# What the programs are given, in the directory they run in: 10004 elements
# of 2 bytes, or 2501 of 8, counts that are no multiple of 8.
cd "$work"
head -c 20008 /dev/urandom >samples

# find_package: a project of C alone, then one of C and C++.
options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror")
cxxoptions=(-DCONSUMER_CXX=ON "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror")
if [ "$toolchain" = - ]; then
    options+=("-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_C_COMPILER=${cc[0]}")
    cxxoptions+=("-DCMAKE_CXX_COMPILER=${cxx[0]}")
else
    printf 'include("%s")\nlist(APPEND CMAKE_FIND_ROOT_PATH "%s")\n' "$toolchain" "$prefix" \
        >"$work/toolchain.cmake"
    options+=("-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake")
fi
for languages in c cxx; do
    dir=$work/cmake-$languages
    more=(-DCONSUMER_CXX=OFF)
    [ $languages = c ] || more=("${cxxoptions[@]}")
    if ! cmake -S "$source" -B "$dir" "${options[@]}" "${more[@]}" >"$work/cmake.log" 2>&1 ||
        ! cmake --build "$dir" >>"$work/cmake.log" 2>&1; then
        cat "$work/cmake.log" >&2
        fault "find_package: the project of $languages does not build"
        continue
    fi
    if [ $languages = c ]; then
        grep -q 'Linking C executable roundtripstatic' "$work/cmake.log" ||
            fault "find_package: roundtripstatic was not linked by the C compiler"
        links "$dir/roundtrip" yes
        links "$dir/roundtripstatic" no
        run "find_package, C, shared" "$dir/roundtrip" samples
        run "find_package, C, static" "$dir/roundtripstatic" samples 8
    else
        links "$dir/roundtripcpp" yes
        run "find_package, C++, shared" "$dir/roundtripcpp"
    fi
done

# pkg-config, as a makefile would call it, with this prefix's file alone.
pcfile=$(find "$prefix" -name bitplanes.pc)
[ "$(grep -c . <<<"$pcfile")" -eq 1 ] || { echo "not one bitplanes.pc installed: $pcfile" >&2; exit 1; }
export PKG_CONFIG_LIBDIR=${pcfile%/*}
pc() { "$pkgconfig" "$@" bitplanes; }
libdir=$(pc --variable=libdir)
[ "$libdir" = "${pcfile%/pkgconfig/*}" ] && [ -e "$libdir/libbitplanes.so" ] ||
    fault "pkg-config's libdir is $libdir, not ${pcfile%/pkgconfig/*}, where the library is"
read -ra flags <<<"$(pc --cflags --libs)"
read -ra static <<<"$(pc --static --cflags --libs)"
mkdir "$work/pc"
if "${cc[@]}" -Wall -Wextra -Werror -o "$work/pc/roundtrip" "$source/roundtrip.c" "${flags[@]}" &&
    "${cxx[@]}" -Wall -Wextra -Werror -std=c++17 -o "$work/pc/roundtripcpp" "$source/roundtrip.cpp" \
        "${flags[@]}" &&
    "${cc[@]}" -Wall -Wextra -Werror -static -o "$work/pc/roundtripstatic" "$source/roundtrip.c" \
        "${static[@]}"; then
    links "$work/pc/roundtrip" yes
    links "$work/pc/roundtripcpp" yes
    links "$work/pc/roundtripstatic" no
    export LD_LIBRARY_PATH=$libdir
    run "pkg-config, C, shared" "$work/pc/roundtrip" samples
    run "pkg-config, C++, shared" "$work/pc/roundtripcpp"
    run "pkg-config, C, static" "$work/pc/roundtripstatic" samples 8
else
    fault "pkg-config: the programs do not build with $(pc --cflags --libs)"
fi
exit "$bad"
