#!/usr/bin/env bash
# Builds the README's "Use it in your program" example as the README shows
# it, against this build installed into a scratch prefix: its C program
# saved as the file its command names, built by that command (pkg-config
# reading this prefix's file alone) and again with -Wall -Wextra -Werror,
# and by a CMake project of one add_executable and the README's lines. Each
# must print what the README shows, the method's name aside, which is this
# processor's.
# Exits 77 (skipped) when pkg-config is missing.
# Usage: readmeexample.sh README BUILD-DIR
set -euo pipefail
readme=$(realpath "$1")
build=$2

if ! command -v pkg-config >/dev/null; then
    echo "SKIPPED: no pkg-config (Debian's pkgconf) to build the README's example with" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
cd "$work"

# The section's blocks of one language, each line as in the README.
block() {
    awk -v language="$1" '
        /^## / { inside = $0 == "## Use it in your program"; next }
        !inside { next }
        /^```/ { if (open) { open = 0; done = 1 } else if ($0 == "```" language && !done) open = 1; next }
        open' "$readme"
}
block c >example.c
block sh >commands.sh
block text >shown.txt
block cmake >lines.cmake
for f in example.c commands.sh shown.txt lines.cmake; do
    [ -s "$f" ] || { echo "the README's \"Use it in your program\" has no ${f#*.} block" >&2; exit 1; }
done
echo "the README's example: $(wc -l <example.c) lines of C; its commands:"
cat commands.sh

bad=0
# printed WHAT COMMAND...: runs it; what it prints must be what the README
# shows, with "method" and its name read as the same.
printed() {
    local what=$1 name
    shift
    LD_LIBRARY_PATH=$libdir "$@" >printed.txt || { echo "$what: exits $?" >&2; bad=1; }
    name=$(sed -nE 's/.*method ([a-z0-9_-]+).*/\1/p' printed.txt)
    if [ -n "$name" ] && cmp -s <(sed "s/method $name/method NAME/" printed.txt) \
        <(sed -E 's/method [a-z0-9_-]+/method NAME/' shown.txt); then
        echo "$what: $(cat printed.txt)"
    else
        echo "$what prints what the README does not show:" >&2
        diff shown.txt printed.txt >&2 || true
        bad=1
    fi
}
export PKG_CONFIG_LIBDIR
PKG_CONFIG_LIBDIR=$(dirname "$(find prefix -name bitplanes.pc)")
libdir=$(pkg-config --variable=libdir bitplanes)

# The README's commands, as a shell runs them: the build, then the program.
printed "as the README builds and runs it" bash -e commands.sh
read -ra flags <<<"$(pkg-config --cflags --libs bitplanes)"
if cc -std=c11 -Wall -Wextra -Werror -pedantic -o strict example.c "${flags[@]}"; then
    printed "with every warning an error" ./strict
else
    echo "the README's example has warnings" >&2
    bad=1
fi

mkdir project
cp example.c project/
{
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(example LANGUAGES C)\n'
    printf 'add_executable(example example.c)\n'
    cat lines.cmake
} >project/CMakeLists.txt
if cmake -S project -B project/build "-DCMAKE_PREFIX_PATH=$PWD/prefix" >cmake.log 2>&1 &&
    cmake --build project/build >>cmake.log 2>&1; then
    printed "with the README's CMake lines" project/build/example
else
    cat cmake.log >&2
    echo "the README's CMake lines do not build its example" >&2
    bad=1
fi
exit "$bad"
