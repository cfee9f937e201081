#!/usr/bin/env bash
# Checks the machine-code checks themselves on listings made from this
# build's kernel: each must pass the kernel as built, read a store through
# any base register objdump can name, and reject each kind of fault below.
# The absence check must pass the library with the untraced kernel taken out,
# and fail it with the kernel in, or with its names stripped.
# Usage: kernelcodecases.sh neonfloor|a64floor|sse2vector|simd128vector OBJDUMP LIBRARY
set -euo pipefail
check=$1
objdump=$2
library=$3
here=$(dirname "$0")

# The untraced kernel alone, so that each change below lands in it; and the
# whole library without it, as a program holds the traced kernel alone.
full=$("$objdump" -d -C --no-show-raw-insn "$library")
untraced='^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\('
listing=$(printf '%s\n' "$full" | awk -v f="$untraced" '$0 ~ f { inside = 1 } inside { print } inside && /^$/ { exit }')
tracedonly=$(printf '%s\n' "$full" | awk -v f="$untraced" '$0 ~ f { inside = 1 } !inside { print } inside && /^$/ { inside = 0 }')

verdict() { if printf '%s\n' "$1" | "$here"/kernelcode.sh "$check" - - >/dev/null 2>&1; then echo pass; else echo fail; fi; }
bad=0
expect() {
    local want=$1 what=$2 got
    got=$(verdict "$3")
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}
# The listing with line after the first line matching pattern.
after() { printf '%s\n' "$listing" | sed -E "0,/$1/s//&\n   0:\t$2/"; }
# The listing without the first line matching pattern.
without() { printf '%s\n' "$listing" | sed -E "0,/$1/{/$1/d}"; }

expect pass "as built" "$listing"

case $check in
neonfloor | a64floor)
    # The kernel's first vector store, shift and pairwise add.
    if [ "$check" = neonfloor ]; then
        bases="r0 r7 sb sl fp ip lr"
        store='vst1\.8\t\{d[0-9]+\[0\]\}, \[[a-z0-9]+\]'
        shift='vshr\.u8\td[0-9]+, d[0-9]+, #[0-9]'
        extrashift='vshr.u8\td16, d16, #1'
        add='(vpadd\.i8\t)(d[0-9]+), d[0-9]+, d[0-9]+'
        wrongadd='\1\2, d30, d31'
        push='vpush\t{d8-d9}'
        spill='vstr\td16, [sp, #8]'
    else
        bases="x0 x9 x18 x29 x30"
        store='(st1\t\{v[0-9]+\.b\}\[0\]|str\tb[0-9]+), \[[a-z0-9]+'
        shift='ushr\tv[0-9]+\.8b, v[0-9]+\.8b, #[0-9]'
        extrashift='ushr\tv16.8b, v16.8b, #1'
        add='(addp\t)(v[0-9]+\.8b), v[0-9]+\.8b, v[0-9]+\.8b'
        wrongadd='\1\2, v30.8b, v31.8b'
        push='stp\td8, d9, [sp, #-16]!'
        spill='str\td16, [sp, #8]'
    fi
    for base in $bases; do
        expect pass "every store through $base" "$(printf '%s\n' "$listing" |
            sed -E "/$store/s/, \\[[a-z0-9]+/, [$base/")"
    done
    expect fail "a pairwise add of two different vectors" "$(printf '%s\n' "$listing" |
        sed -E "0,/$add/s//$wrongadd/")"
    expect fail "a shift more than the recipe's" "$(after "$shift" "$extrashift")"
    expect fail "registers saved on the stack" "$(after "$store" "$push")"
    expect fail "a vector spilled to the stack" "$(after "$store" "$spill")"
    expect fail "a store lost" "$(without "$store")"
    ;;
sse2vector)
    # The kernel's first lane read into a general register, and its first
    # byte store. x86 listings put spaces, not a tab, after the mnemonic.
    lane='(pextrw +\$0x0,%xmm[0-9]+,|movd +%xmm[0-9]+,)%e([a-d])x'
    store='mov +%[a-d]l,[^(]*\(%r'
    expect fail "a call" "$(after "$lane" 'call   0 <printf>')"
    expect fail "a jump" "$(after "$lane" 'jmp    0 <transposeblock16>')"
    expect fail "a lane worked on in a general register" "$(printf '%s\n' "$listing" |
        sed -E "0,/$lane/s//&\n   0:\tadd    \$0x1,%e\2x/")"
    expect fail "a byte store lost" "$(without "$store")"
    ;;
simd128vector)
    # The kernel's first single-lane store.
    store='v128\.store8_lane\t[0-9, ]+'
    expect fail "a call" "$(after "$store" 'call\t0')"
    expect fail "a branch" "$(after "$store" 'br_if\t0')"
    expect fail "a lane read and worked on" "$(after "$store" 'i8x16.extract_lane_u\t0')"
    expect fail "a scalar store" "$(after "$store" 'i32.store8\t0')"
    expect fail "a store lost" "$(without "$store")"
    ;;
*)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac

check=absent
expect pass "absent: a program with the traced kernel alone" "$tracedonly"
expect fail "absent: the same with its names stripped" "$(printf '%s\n' "$tracedonly" | sed -E 's/<[^>]*>/<>/')"
expect fail "absent: a file that holds the untraced kernel" "$full"
exit "$bad"
