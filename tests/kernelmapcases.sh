#!/usr/bin/env bash
# Tries kernelmap.sh on this build's kernel listing changed in known ways.
# It must follow the registers, not the order of the instructions: two
# independent neighbours exchanged keep their steps, which move with them.
# And it must refuse code that does not carry out the recipe, saying what is
# wrong: lo[0] and lo[1] exchanged after the load (each store then writes the
# other's byte), a shift by two where the recipe shifts by one (a pass off by
# one), a store lost, an AND that masks nothing.
# Exits 77 (skipped) without llvm-mca.
# Usage: kernelmapcases.sh armhf|aarch64 OBJDUMP LIBRARY LLVM-MCA COMPILER COMPILE-COMMANDS
set -euo pipefail
target=$1
objdump=$2
library=$3
shift 3
tools=("$@")
here=$(dirname "$0")

if ! command -v "$1" >/dev/null; then
    echo "SKIPPED: no llvm-mca (Debian's llvm package) to time the kernel's instructions with" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The untraced kernel as objdump lists it, its name line first; and an
# objdump that lists the changed kernel whatever it is asked.
"$objdump" -d -C --no-show-raw-insn "$library" >"$work/full"
listing=$(awk '/^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\(/ { inside = 1 }
               inside && /^$/ { exit } inside' "$work/full")
printf '#!/bin/sh\ncat "%s"\n' "$work/listing" >"$work/objdump"
chmod +x "$work/objdump"

# Maps a listing; prints the mapping, or the tool's message and "refused".
map() {
    printf '%s\n' "$1" >"$work/listing"
    "$here"/kernelmap.sh print "$target" "$work/objdump" "$library" "${tools[@]}" 2>&1 ||
        echo refused
}
# Whether what map printed is a refusal, with a message or without.
isrefused() { [[ $1 == refused || $1 == *$'\n'refused ]]; }
# The step, pass, vector and add of instruction I in a mapping.
stepof() {
    awk -v i="$2" '/^    \{"at"/ && n++ == i { sub(/.*"step"/, "\"step\""); sub(/, "writes".*/, ""); print }' <<<"$1"
}

bad=0
verdict() {
    local want=$1 what=$2 got=$3
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}
# Expects a listing refused with a message matching pattern.
refused() {
    local what=$1 pattern=$2 out got=pass
    out=$(map "$3")
    isrefused "$out" && got=fail
    verdict fail "$what" "$got"
    sed -e '$d' -e 's/^/     /' <<<"$out"
    if [[ ! $out =~ $pattern ]]; then
        printf '  the tool said: %s\n  expected a message matching: %s\n' "${out:0:300}" "$pattern" >&2
        bad=1
    fi
}

if [ "$target" = armhf ]; then
    vector=d and=vand
    store='vst1\.8\t\{d[0-9]+\[0\]\}, \[[a-z0-9]+\]$'
    shift1='(vshr\.u8\t.*#)1$'
    # The four-register load's first and third registers: lo[0] and lo[1].
    lo0=$(sed -nE 's/.*\tvld2\.8\t\{d([0-9]+)-d[0-9]+\}.*/\1/p' <<<"$listing")
    lo1=$((lo0 + 2))
else
    vector='[vbd]' and=and
    store='str\tb[0-9]+, '
    shift1='(ushr\t.*#)1$'
    # The first of the two loads: lo[0] and lo[1].
    read -r lo0 lo1 < <(sed -nE '0,/\tld2\t/s/.*\tld2\t\{v([0-9]+)\.8b, v([0-9]+)\.8b\}.*/\1 \2/p' <<<"$listing")
fi

mapped=$(map "$listing")
verdict pass "as built" "$(isrefused "$mapped" && echo fail || echo pass)"

# The first two neighbouring ANDs exchanged, each keeping its address.
first=$(awk -F'\t' -v op="$and" 'NR > 1 && $2 == op && prev == op { print NR - 3; exit } { prev = $2 }' <<<"$listing")
swapped=$(awk -v a=$((first + 2)) '{ line[NR] = $0 }
    END {
        b = a + 1; at = index(line[a], "\t"); bt = index(line[b], "\t")
        t = substr(line[a], 1, at - 1) substr(line[b], bt)
        line[b] = substr(line[b], 1, bt - 1) substr(line[a], at)
        line[a] = t
        for (n = 1; n <= NR; n++) print line[n]
    }' <<<"$listing")
remapped=$(map "$swapped")
verdict pass "two neighbouring ANDs exchanged keep their steps: $(stepof "$mapped" "$first")" \
    "$([ -n "$(stepof "$mapped" "$first")" ] &&
        [ "$(stepof "$remapped" "$first")" = "$(stepof "$mapped" $((first + 1)))" ] &&
        [ "$(stepof "$remapped" $((first + 1)))" = "$(stepof "$mapped" "$first")" ] &&
        echo pass || echo fail)"

# Everything after the load reads lo[1] where it read lo[0], and back.
load=$(grep -nE -m1 $'\t(vld2\\.8|ld2)\t' <<<"$listing" | cut -d: -f1)
exchanged=$(sed -E "$((load + 1)),\$ {
    s/\\b($vector)$lo0\\b/\\1X/g; s/\\b($vector)$lo1\\b/\\1$lo0/g; s/\\b($vector)X\\b/\\1$lo1/g }" <<<"$listing")
refused "lo[0] and lo[1] exchanged after the load" \
    'stores lo\[[01]\] of pass 0 at .*, where the recipe puts it' "$exchanged"
refused "a pass off by one: a shift by two" 'which instruction [0-9]+ made|no pass|where the recipe puts it' \
    "$(sed -E "0,/$shift1/s//\\12/" <<<"$listing")"
refused "a store lost" 'no instruction makes these steps of the recipe:'$'\n''  store of pass' \
    "$(sed -E "0,/$store/{/$store/d}" <<<"$listing")"
refused "an AND of a vector with itself" 'is an AND of lo|is an AND of hi' \
    "$(sed -E "0,/\t$and\t/s/(\t$and\t[^,]+), [^,]+, (.*)$/\1, \2, \2/" <<<"$listing")"
exit "$bad"
