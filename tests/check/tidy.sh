#!/usr/bin/env bash
# clang-tidy on every C++ file of the project, with the checks in
# .clang-tidy: any finding fails. Each file is read as a build that compiles
# it sees it, through that build's compile_commands.json: the first of the
# BUILD directories that compiles it (the host's first: for code only other
# builds have, the next). The kernel is read once more as each Clang build
# compiles it, its flags being Clang's, so that every layer's header is read.
#
# With --everything (every target was built), a file that no build compiles
# and a header that none of the files read fail too; without, they are
# listed, one "tidy of FILES: ..." line each, in build/logs/tidy/notchecked.
# The last line counts the files, headers and compilations read.
#
# Usage: tests/check/tidy.sh [--everything] BUILD...
#        tests/check/tidy.sh one BUILD FILE OUT   (one file: its findings on
#            standard output and in OUT, the headers it read in OUT.read)
set -euo pipefail
cd "$(dirname "$0")/../.."
work=build/logs/tidy

# GoogleTest's suites (tests/*test.cpp) are read without the path analyser,
# which takes most of their time there; the code they test, the model and
# the helpers they share are analysed.
if [ "${1:-}" = one ]; then
    db=$2 file=$3 out=$4 status=0 checks=()
    [[ $file != tests/*test.cpp ]] || checks=("--checks=-clang-analyzer-*")
    clang-tidy -p "$db" --quiet --extra-arg=-H "${checks[@]}" "$file" >"$out" 2>"$out.err" || status=$?
    sed -nE 's/^\.+ //p' "$out.err" >"$out.read"
    grep -vE '^\.+ /|^[0-9]+ warnings? generated\.$' "$out.err" >>"$out" || true
    cat "$out"
    exit "$status"
fi

everything=false
if [ "${1:-}" = --everything ]; then
    everything=true
    shift
fi
rm -rf "$work"
mkdir -p "$work"
: >"$work/notchecked"

# Which build reads each file: "BUILD FILE" lines, BUILD "none" where no
# build compiles it.
mapfile -t sources < <(tests/check/projectfiles.sh '*.cpp')
for f in "${sources[@]}"; do
    db=none
    for d in "$@"; do
        if grep -qF "\"file\": \"$PWD/$f\"" "$d"/compile_commands.json; then
            db=$d
            break
        fi
    done
    echo "$db $f"
done >"$work/list"
for d in "$@"; do
    if grep -q '"command": "[^"]*clang++' "$d"/compile_commands.json; then
        echo "$d src/transpose.cpp"
    fi
done >>"$work/list"
sort -u -o "$work/list" "$work/list"

status=0
unchecked=$(sed -n 's/^none //p' "$work/list" | paste -sd ' ')
if [ -n "$unchecked" ] && $everything; then
    echo "no build compiles $unchecked, so clang-tidy cannot read it"
    status=1
elif [ -n "$unchecked" ]; then
    echo "tidy of $unchecked: no build that ran here compiles it" >>"$work/notchecked"
fi

grep -v '^none ' "$work/list" | awk -v work="$work" '{ print $1, $2, work "/" NR }' >"$work/jobs" || true
xargs -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -n 3 "$0" one <"$work/jobs" || status=1

cat "$work"/*.read 2>/dev/null | sort -u >"$work/read"
mapfile -t headers < <(tests/check/projectfiles.sh '*.h')
unread=()
for f in "${headers[@]}"; do
    grep -qxF "$PWD/$f" "$work/read" || unread+=("$f")
done
if [ ${#unread[@]} -gt 0 ] && $everything; then
    echo "no file that clang-tidy checks reads ${unread[*]}: a layer's header is"
    echo "read only as a Clang build for its instruction set compiles the kernel (docs/layers.md)"
    status=1
elif [ ${#unread[@]} -gt 0 ]; then
    echo "tidy of ${unread[*]}: no build that ran here reads it" >>"$work/notchecked"
fi
[ "$status" -eq 0 ] || exit "$status"
echo "no finding in $(awk '{ print $2 }' "$work/jobs" | sort -u | wc -l) files and" \
    "the $((${#headers[@]} - ${#unread[@]})) headers they include ($(wc -l <"$work/jobs") compilations) from the checks in .clang-tidy"
