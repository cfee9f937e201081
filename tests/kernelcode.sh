#!/usr/bin/env bash
# Reads the machine code of the untraced kernel in LIBRARY and checks it:
#
# neonfloor    On 32-bit ARM, the kernel runs at its instruction floor: per
#              block one four-register vld2.8; 32 each of vand, vshl.u8 and
#              single-lane vst1.8; 96 vpadd.i8; at most 32 vshr.u8 #1; and no
#              other vector instruction (no register moves, no D registers
#              saved to the stack). The kernel is fully unrolled, so what it
#              contains is what one block runs.
# sse2vector   On x86-64, the kernel is SSE2 code alone but for address
#              arithmetic and its 32 byte stores: no jump, no call, and no
#              scalar work on lanes, unrolled or not.
#
# Usage: kernelcode.sh neonfloor|sse2vector OBJDUMP LIBRARY
set -euo pipefail
check=$1
objdump=$2
library=$3

# The demangler writes the untraced instantiation as transposeblock16<(tracemode)1>.
kernel=$("$objdump" -d -C --no-show-raw-insn "$library" |
    awk '/^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\(/ { inside = 1; next }
         inside && /^$/ { exit }
         inside')
if [ -z "$kernel" ]; then
    echo "no untraced kernel in $library" >&2
    exit 1
fi

if [ "$check" = sse2vector ]; then
    printf '%s\n' "$kernel" | awk -F'\t' '
        NF < 2 { next }
        $2 ~ /^(p[a-z]+|movdq[au]|movaps|movq|movd|cvt[a-z0-9]+|shufps) / { vector++; next }
        $2 ~ /^(lea|ret)( |$)/ { next }
        $2 ~ /^mov +%[a-z0-9]+l,.*\(/ { stores++; next }
        { other++; print "not vector work: " $2 }
        END {
            printf "%d SSE2 instructions, %d byte stores\n", vector, stores
            bad = other > 0 || stores != 32
            if (bad) print "the kernel is not SSE2 code alone" > "/dev/stderr"
            exit bad
        }'
    exit
fi

printf '%s\n' "$kernel" | awk -F'\t' '
    $2 ~ /^v/ {
        op = $2 " " $3
        if (op ~ /^vld2\.8 \{d[0-9]+-d[0-9]+\}, \[r[0-9]+\]/) {
            match(op, /d[0-9]+-d[0-9]+/)
            split(substr(op, RSTART + 1, RLENGTH - 1), r, "-d")
            key = (r[2] - r[1] == 3) ? "vld2.8 four registers" : "other: " op
        } else if (op ~ /^vand /) key = "vand"
        else if (op ~ /^vshl\.u8 d[0-9]+, d[0-9]+, d[0-9]+/) key = "vshl.u8 register"
        else if (op ~ /^vpadd\.i8 /) key = "vpadd.i8"
        else if (op ~ /^vshr\.u8 d[0-9]+, d[0-9]+, #1$/) key = "vshr.u8 #1"
        else if (op ~ /^vst1\.8 \{d[0-9]+\[[0-7]\]\}, \[r[0-9]+\]/) key = "vst1.8 single lane"
        else key = "other: " op
        count[key]++
    }
    END {
        want["vld2.8 four registers"] = 1
        want["vand"] = 32
        want["vshl.u8 register"] = 32
        want["vpadd.i8"] = 96
        want["vst1.8 single lane"] = 32
        bad = 0
        for (k in want) if (count[k] != want[k]) bad = 1
        if (count["vshr.u8 #1"] > 32) bad = 1
        for (k in count) {
            if (!(k in want) && k != "vshr.u8 #1") bad = 1
            printf "%6d  %s\n", count[k], k
        }
        if (bad) print "the kernel is off its instruction floor" > "/dev/stderr"
        exit bad
    }'
