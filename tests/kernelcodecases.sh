#!/usr/bin/env bash
# Checks the machine-code checks themselves on listings made from this
# build's kernel: each must pass the kernel as built, read a store through
# any base register objdump can name, and reject each kind of fault below.
# The absence check must pass the library with the untraced kernel taken out,
# and fail it with the kernel in, or with its names stripped. The kernel
# followed by more code than a pipe holds must pass as it does alone.
# Usage: kernelcodecases.sh neonfloor|a64floor|simd128vector OBJDUMP LIBRARY
#        kernelcodecases.sh sse2vector OBJDUMP LIBRARY MOST
set -euo pipefail
check=$1
objdump=$2
library=$3
most=${4:-}
here=$(dirname "$0")

# The untraced kernel alone, so that each change below lands in it; and the
# whole library without it, as a program holds the traced kernel alone.
full=$("$objdump" -d -C --no-show-raw-insn "$library")
untraced='^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\('
# Text goes to each reader as a here-string: no writer is left to die of
# SIGPIPE when a reader stops early, as the first awk does.
listing=$(awk -v f="$untraced" '$0 ~ f { inside = 1 } inside { print } inside && /^$/ { exit }' <<<"$full")
tracedonly=$(awk -v f="$untraced" '$0 ~ f { inside = 1 } !inside { print } inside && /^$/ { inside = 0 }' <<<"$full")

verdict() { if "$here"/kernelcode.sh "$check" - - $most <<<"$1" >/dev/null 2>&1; then echo pass; else echo fail; fi; }
bad=0
expect() {
    local want=$1 what=$2 got
    got=$(verdict "$3")
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}
# The listing with line after the first line matching pattern.
after() { sed -E "0,/$1/s//&\n   0:\t$2/" <<<"$listing"; }
# The listing without the first line matching pattern.
without() { sed -E "0,/$1/{/$1/d}" <<<"$listing"; }

expect pass "as built" "$listing"
# Its reader stops at the kernel's end: with far more than a pipe holds after
# it, a writer on a pipe to that reader would die of SIGPIPE every time.
rest=$tracedonly
while [ ${#rest} -lt 262144 ]; do rest+=$'\n'$tracedonly; done
expect pass "as built, and 256 KiB of other code after it" "$listing"$'\n\n'"$rest"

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
        expect pass "every store through $base" "$(sed -E "/$store/s/, \\[[a-z0-9]+/, [$base/" <<<"$listing")"
    done
    expect fail "a pairwise add of two different vectors" "$(sed -E "0,/$add/s//$wrongadd/" <<<"$listing")"
    expect fail "a shift more than the recipe's" "$(after "$shift" "$extrashift")"
    expect fail "registers saved on the stack" "$(after "$store" "$push")"
    expect fail "a vector spilled to the stack" "$(after "$store" "$spill")"
    expect fail "a store lost" "$(without "$store")"
    if [ "$check" = a64floor ]; then
        # The other load the floor allows: the kernel's two ld2 of 8-byte
        # registers as one of 16-byte registers and N moves of upper halves.
        widened() {
            awk -F'\t' -v moves="$1" '
                $2 == "ld2" && $3 ~ /\.8b/ && ++seen == 1 {
                    split($3, r, /[{}. ,]+/)
                    gsub(/\.8b/, ".16b", $3); print $1 "\t" $2 "\t" $3; next
                }
                $2 == "ld2" && $3 ~ /\.8b/ && seen == 2 {
                    for (i = 1; i <= moves; i++) print $1 "\tmov\td" 27 + i ", " r[2 + 2 * ((i - 1) % 2)] ".d[1]"
                    next
                }
                { print }' <<<"$listing"
        }
        expect pass "one ld2 of 16-byte registers and two moves of upper halves" "$(widened 2)"
        expect fail "one ld2 of 16-byte registers and three moves of upper halves" "$(widened 3)"
    fi
    ;;
sse2vector)
    # The kernel's first lane read into a general register, and its first
    # byte store. x86 listings put spaces, not a tab, after the mnemonic.
    lane='(pextrw +\$0x0,%xmm[0-9]+,|movd +%xmm[0-9]+,)%e([a-d])x'
    store='mov +%[a-d]l,[^(]*\(%r'
    expect fail "a call" "$(after "$lane" 'call   0 <printf>')"
    expect fail "a jump" "$(after "$lane" 'jmp    0 <transposeblock16>')"
    expect fail "a lane worked on in a general register" \
        "$(sed -E "0,/$lane/s//&\n   0:\tadd    \$0x1,%e\2x/" <<<"$listing")"
    expect fail "a byte store lost" "$(without "$store")"
    # The kernel grown by register copies to its ceiling, and one past it.
    count=$("$here"/kernelcode.sh sse2vector - - "$most" <<<"$listing" | awk '{ print $1 }')
    grown() { awk -v n="$1" '{ print } !done && /^ +[0-9a-f]+:\t/ { for (i = 0; i < n; i++) print "   0:\tmovdqa %xmm0,%xmm1"; done = 1 }' <<<"$listing"; }
    expect pass "$most SSE2 instructions, its ceiling" "$(grown $((most - count)))"
    expect fail "$((most + 1)) SSE2 instructions" "$(grown $((most - count + 1)))"
    # The register that holds the lane, written over just before its byte is
    # stored: what is stored is no lane.
    expect fail "the stored register zeroed before the store" \
        "$(sed -E "0,/^( +[0-9a-f]+:\t)(mov +%([a-d])l,)/s//   0:\tmov    \$0x0,%e\3x\n\1\2/" <<<"$listing")"
    ;;
simd128vector)
    # The kernel's first single-lane store.
    store='v128\.store8_lane\t[0-9, ]+'
    expect fail "a call" "$(after "$store" 'call\t0')"
    expect fail "a branch" "$(after "$store" 'br_if\t0')"
    expect fail "a lane read and worked on" "$(after "$store" 'i8x16.extract_lane_u\t0')"
    expect fail "a scalar store" "$(after "$store" 'i32.store8\t0')"
    expect fail "a global read (the stack pointer)" "$(after "$store" 'global.get\t0')"
    expect fail "a store lost" "$(without "$store")"
    ;;
*)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac

check=absent
expect pass "absent: a program with the traced kernel alone" "$tracedonly"
expect fail "absent: the same with its names stripped" "$(sed -E 's/<[^>]*>/<>/' <<<"$tracedonly")"
expect fail "absent: a file that holds the untraced kernel" "$full"
exit "$bad"
