#!/usr/bin/env bash
# Follows the README's "Use it in your program" as a user would: as an
# ordinary user (nobody, when the test runs as root) with a home of its own
# and nothing of the caller's environment, in a copy of the source in that
# home, it runs the section's shell lines as written, in one shell and in
# the order they come, with its C program saved as example.c and its CMake
# lines as CMakeLists.txt in a folder of their own, where the lines after
# the C program run. Lines run by sudo are the way for every user, and are
# left out. The library must then be installed under the home; the example,
# built with pkg-config and with CMake, must each print what the README
# shows (the method's name aside, which is this processor's) with
# libbitplanes.so.1 loaded from the home as those lines leave the
# environment; and the C program must build with every warning an error.
# Exits 77 (skipped) when pkg-config is missing.
# Usage: readmeinstall.sh SOURCE-DIR
set -euo pipefail
source=$(realpath "$1")

if ! command -v pkg-config >/dev/null; then
    echo "SKIPPED: no pkg-config (Debian's pkgconf) to build the README's example with" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
home=$work/home
example=$home/example
mkdir -p "$home/bitplanes" "$example"

# The section's code blocks as a shell script, run from the copy of the
# source and, from the C program on, from the example's folder. Each block
# of shell lines writes what it prints to blockN-AFTER.txt in the home,
# AFTER being the language of the block before it; the others are files.
# Last, the environment they leave is kept, to run the examples in.
awk -v example="$example" '
    BEGIN { print "set -e"; print "cd \"$HOME/bitplanes\"" }
    /^## / { inside = $0 == "## Use it in your program"; next }
    !inside { next }
    /^```/ && open {
        open = 0
        if (language == "sh") printf "} >\"$HOME/block%d-%s.txt\" 2>&1 || exit\n", blocks, before
        else print "EOF"
        before = language
        next
    }
    /^```/ {
        open = 1; blocks++; language = substr($0, 4); seen[language] = 1
        if (language == "c") printf "cd \"%s\"\n", example
        if (language == "sh") print "{ :"
        else printf "cat >%s <<\047EOF\047\n", language == "c" ? "example.c" : language == "cmake" ? "CMakeLists.txt" : "shown.txt"
        next
    }
    open && language == "sh" && /^sudo / { print "# left out: " $0; next }
    open { print }
    END {
        print "export -p >\"$HOME/environment\""
        if (!seen["c"] || !seen["sh"] || !seen["text"] || !seen["cmake"]) exit 1
    }' \
    "$source/README.md" >"$home/readme.sh" ||
    { echo "the README's \"Use it in your program\" lacks a c, sh, text or cmake block" >&2; exit 1; }
echo "the README's lines, as run here:"
cat "$home/readme.sh"

# The source as a user has it, without what was built in it.
tar -C "$source" --exclude=./build --exclude=./node_modules --exclude=./.git -c . | tar -C "$home/bitplanes" -x
user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$home"
    user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
who=$("${user[@]}" id -un)
# Of the caller's environment, only how a build runs its jobs.
status=0
"${user[@]}" env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    ${CMAKE_GENERATOR:+CMAKE_GENERATOR=$CMAKE_GENERATOR} bash "$home/readme.sh" || status=$?
if [ "$status" -ne 0 ]; then
    failed=$(printf '%s\n' "$home"/block*.txt | sort -V | tail -1)
    cat "$failed" >&2
    echo "the README's lines fail, exit status $status, run as $who, in the block that printed the above" >&2
    exit 1
fi

lib=$(find "$home/.local/lib" -name libbitplanes.so.1 -printf '%h\n' 2>/dev/null | head -1)
if [ -z "$lib" ]; then
    echo "the README's lines install no libbitplanes.so.1 under ~/.local/lib" >&2
    exit 1
fi
echo "run as $who: installed ~/.local/${lib#"$home/.local/"}/libbitplanes.so.1"
bad=0
shown=$example/shown.txt
# printed WHAT AFTER PROGRAM: the shell lines after the block of language
# AFTER built PROGRAM; the last lines they printed must be what the README
# shows, with "method" and its name read as the same, and PROGRAM must load
# the library from the home, in the environment those lines set.
printed() {
    local what=$1 program=$3 out name loaded
    out=$(tail -n "$(wc -l <"$shown")" "$home"/block*-"$2".txt)
    name=$(sed -nE 's/.*method ([a-z0-9_-]+).*/\1/p' <<<"$out")
    if [ -n "$name" ] && [ "$(sed "s/method $name/method NAME/" <<<"$out")" = \
        "$(sed -E 's/method [a-z0-9_-]+/method NAME/' "$shown")" ]; then
        echo "$what: $out"
    else
        echo "$what prints what the README does not show:" >&2
        diff "$shown" <(echo "$out") >&2 || true
        bad=1
    fi
    [ -x "$program" ] || { echo "$what: no $program" >&2; bad=1; return; }
    loaded=$("${user[@]}" env -i HOME="$home" bash -c '. "$HOME/environment"; LD_TRACE_LOADED_OBJECTS=1 "$0"' "$program" |
        sed -nE 's/^\s*libbitplanes\.so\.1 => ([^ ]+) .*/\1/p')
    [ "$loaded" = "$lib/libbitplanes.so.1" ] ||
        { echo "$what loads libbitplanes.so.1 from ${loaded:-nowhere}, not from $lib" >&2; bad=1; }
}
printed "built with pkg-config" c "$example/example"
printed "built with CMake" cmake "$example/build/example"
read -ra flags <<<"$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs bitplanes)"
if cc -std=c11 -Wall -Wextra -Werror -pedantic -o "$work/strict" "$example/example.c" "${flags[@]}"; then
    echo "and built with every warning an error"
else
    echo "the README's example has warnings" >&2
    bad=1
fi
exit "$bad"
