#!/usr/bin/env bash
# Checks the instruction-floor check itself on listings made from this
# build's kernel: it must read a store through any base register objdump
# can name, and catch each kind of fault below.
# Usage: kernelcodecases.sh neonfloor|a64floor OBJDUMP LIBRARY
set -euo pipefail
check=$1
objdump=$2
library=$3
here=$(dirname "$0")

# The untraced kernel alone, so that each change below lands in it.
listing=$("$objdump" -d -C --no-show-raw-insn "$library" |
    awk '/^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\(/ { inside = 1 } inside { print } inside && /^$/ { exit }')
# The kernel's first vector store, and its first pairwise add.
if [ "$check" = neonfloor ]; then
    bases="r0 r7 sb sl fp ip lr"
    store='vst1\.8\t\{d[0-9]+\[0\]\}, \[[a-z0-9]+\]'
    add='(vpadd\.i8\t)(d[0-9]+), d[0-9]+, d[0-9]+'
    wrongadd='\1\2, d30, d31'
    push='\tvpush\t{d8-d9}'
    spill='\tvstr\td16, [sp, #8]'
else
    bases="x0 x9 x18 x29 x30"
    store='(st1\t\{v[0-9]+\.b\}\[0\]|str\tb[0-9]+), \[[a-z0-9]+'
    add='(addp\t)(v[0-9]+\.8b), v[0-9]+\.8b, v[0-9]+\.8b'
    wrongadd='\1\2, v30.8b, v31.8b'
    push='\tstp\td8, d9, [sp, #-16]!'
    spill='\tstr\td16, [sp, #8]'
fi

verdict() { if printf '%s\n' "$1" | "$here"/kernelcode.sh "$check" - - >/dev/null 2>&1; then echo pass; else echo fail; fi; }
bad=0
expect() {
    local want=$1 what=$2 got
    got=$(verdict "$3")
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}

expect pass "as built" "$listing"
for base in $bases; do
    expect pass "every store through $base" "$(printf '%s\n' "$listing" |
        sed -E "/$store/s/, \\[[a-z0-9]+/, [$base/")"
done
expect fail "a pairwise add of two different vectors" "$(printf '%s\n' "$listing" |
    sed -E "0,/$add/s//$wrongadd/")"
expect fail "registers saved on the stack" "$(printf '%s\n' "$listing" |
    sed -E "0,/$store/s//&\n   0:$push/")"
expect fail "a vector spilled to the stack" "$(printf '%s\n' "$listing" |
    sed -E "0,/$store/s//&\n   0:$spill/")"
expect fail "a store lost" "$(printf '%s\n' "$listing" | sed -E "0,/$store/{/$store/d}")"
exit "$bad"
