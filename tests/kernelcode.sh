#!/usr/bin/env bash
# Reads the machine code of the untraced kernel in FILE and checks it:
#
# neonfloor    On 32-bit ARM, the kernel runs at its instruction floor: per
#              block one four-register vld2.8; 32 each of vand, vshl.u8 and
#              single-lane vst1.8; 96 vpadd.i8, each with one register as both
#              operands; at most 28 vshr.u8; and no other vector instruction
#              (no register moves) and no register saved on the stack.
# a64floor     The same on AArch64: the block de-interleaved by two ld2 of two
#              8-byte registers (or one ld2 of two 16-byte registers and at
#              most two moves of their upper halves); 32 each of and, ushl and
#              single-lane stores (st1, or str of a byte register); 96 addp with
#              one register as both operands; at most 28 ushr; no other vector
#              instruction and nothing stored to or loaded from the stack.
# sse2vector   On x86-64, the kernel is SSE2 code alone but for address
#              arithmetic, constants and its 32 byte stores: no jump or call,
#              and no scalar instruction that reads a lane moved out of a
#              vector register other than the store of its low byte; and at
#              most MOST SSE2 instructions, its ceiling as the floors are the
#              ARM kernels' (each compiler's a few percent over its count).
# simd128vector  On WebAssembly, the kernel is SIMD128 code alone but for
#              locals and address arithmetic: its 32 stores are single-lane
#              vector stores, and no call, branch, scalar load or store, lane
#              read or global (the stack pointer) is in it.
# absent       FILE, the shipped program, does not contain the untraced
#              kernel, and does contain the traced one: a file whose names
#              were stripped cannot pass.
# list         Prints the kernel's instructions, one "address<TAB>mnemonic
#              operands" line each, comments dropped; or, given FUNCTION (its
#              demangled name up to the parenthesis), that function's.
#
# The kernel is fully unrolled, so what it contains is what one block runs.
# The shifts may come one by one (#1 from the last pass's vector) or all from
# the loaded vector (#k in pass k); either way a pass costs four.
#
# Usage: kernelcode.sh CHECK OBJDUMP FILE
#        kernelcode.sh sse2vector OBJDUMP FILE MOST
#        kernelcode.sh CHECK - - [MOST]   (reads OBJDUMP -d -C --no-show-raw-insn output)
#        kernelcode.sh list OBJDUMP FILE [FUNCTION]
set -euo pipefail
check=$1
objdump=$2
file=$3
# The demangler writes the untraced instantiation as transposeblock16<(tracemode)1>.
function="void transposeblock16<(tracemode)1>"
most=""
case $check in
list) function=${4:-$function} ;;
sse2vector) most=${4:?"sse2vector needs the most SSE2 instructions the kernel may hold"} ;;
esac

disassemble() {
    if [ "$objdump" = - ]; then cat; else "$objdump" -d -C --no-show-raw-insn "$file"; fi
}

# Padding after the return is not part of it. The listing goes to each reader
# as a here-string, never through a pipe: a reader that stops early (this one
# at the end of the function) would kill the writer with SIGPIPE, and under
# pipefail fail the check at random.
all=$(disassemble)
kernel=$(awk -F'\t' -v name="$function" '/^[0-9a-f]+ </ && index($0, " <" name "(") { inside = 1; next }
         inside && /^$/ { exit }
         inside && NF >= 2 {
             sub(/^ +/, "", $1); sub(/:$/, "", $1)
             insn = $2 (NF > 2 ? " " $3 : "")
             # Comments: "@" on ARM, "//" on AArch64, "# " on x86 (an ARM
             # immediate is "#" with no space after it).
             sub(/[ \t]*(@|\/\/|#[ \t]).*$/, "", insn)
             gsub(/[ \t]+/, " ", insn)
             print $1 "\t" insn
         }' <<<"$all" |
    awk -F'\t' '{ line[NR] = $0; if ($2 !~ /^nop/) last = NR } END { for (i = 1; i <= last; i++) print line[i] }')

if [ "$check" = absent ]; then
    if [ -n "$kernel" ]; then
        echo "the untraced kernel is linked into $file, which never calls it" >&2
        exit 1
    fi
    if ! grep -qF ' <void transposeblock16<(tracemode)0>(' <<<"$all"; then
        echo "no traced kernel named in $file either: its names are stripped, or it is not the program" >&2
        exit 1
    fi
    echo "no untraced kernel in $file, beside the traced one"
    exit 0
fi
if [ -z "$kernel" ]; then
    echo "no $function in $file" >&2
    exit 1
fi

case $check in
list)
    printf '%s\n' "$kernel"
    ;;
sse2vector)
    # Lanes reach general registers only through movd, movq or pextrw; a
    # general register holds a lane until something else is written to it.
    awk -F'\t' -v most="$most" '
        # A general register by its family, whatever its width: %al, %eax and
        # %rax are all "a".
        function family(r) {
            if (r !~ /^%/) return ""
            r = substr(r, 2)
            if (r ~ /^r[0-9]+[dwb]?$/) { sub(/[dwb]$/, "", r); return r }
            if (r ~ /^[re]?[abcd]x$|^[abcd][lh]$/) return substr(r, length(r) - 1, 1)
            if (r ~ /^[re]?(si|di|bp|sp)l?$/) { sub(/^[re]/, "", r); sub(/l$/, "", r); return r }
            return ""
        }
        # Splits operands at the commas outside parentheses.
        function operands(s, out,    i, c, depth, n) {
            n = 1; out[1] = ""; depth = 0
            for (i = 1; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c == "(") depth++
                if (c == ")") depth--
                if (c == "," && depth == 0) { out[++n] = ""; continue }
                out[n] = out[n] c
            }
            return s == "" ? 0 : n
        }
        {
            insn = $2
            op = insn; sub(/ .*/, "", op)
            args = insn; sub(/^[^ ]+ */, "", args); if (args == op) args = ""
            delete a
            n = operands(args, a)
            dest = family(a[n])
        }
        op ~ /^(p[a-z]+|movdq[au]|movaps|movq|movd|cvt[a-z0-9]+|shufps)$/ {
            vector++
            if (dest != "") lane[dest] = 1
            next
        }
        op ~ /^retq?$/ { next }
        op == "mov" && n == 2 && family(a[1]) != "" && a[2] ~ /\(/ {
            stores++
            if (!(family(a[1]) in lane)) { other++; print "a byte store of no lane: " insn }
            next
        }
        # Address arithmetic and constants. add, sub and the shifts read
        # their destination too.
        op ~ /^(lea|add|sub|shl|sal|mov|movabs|movslq|movl)$/ && dest != "" {
            last = op ~ /^(add|sub|shl|sal)$/ ? n : n - 1
            for (i = 1; i <= last; i++) if (family(a[i]) in lane) { other++; print "scalar work on a lane: " insn; next }
            delete lane[dest]; scalar++; next
        }
        { other++; print "not vector work: " insn }
        END {
            printf "%d SSE2 instructions (at most %d), %d byte stores, %d for addresses and constants\n", vector, most, stores, scalar
            bad = other > 0 || stores != 32
            if (bad) print "the kernel is not SSE2 code alone" > "/dev/stderr"
            if (vector > most) { print "the kernel holds more SSE2 instructions than its ceiling" > "/dev/stderr"; bad = 1 }
            exit bad
        }' <<<"$kernel"
    ;;
simd128vector)
    awk -F'\t' '
        { op = $2; sub(/ .*/, "", op) }
        op == "v128.store8_lane" { stores++; vector++; next }
        op ~ /^(v128|i8x16|i16x8|i32x4|i64x2)\./ && op !~ /extract_lane|replace_lane|store/ { vector++; next }
        op ~ /^(local\.(get|set|tee)|i32\.(const|add|shl|mul)|end|return)$/ { scalar++; next }
        { other++; print "not vector work: " $2 (NF > 2 ? " " $3 : "") }
        END {
            printf "%d SIMD128 instructions, %d single-lane stores, %d for locals and addresses\n", vector, stores, scalar
            bad = other > 0 || stores != 32
            if (bad) print "the kernel is not SIMD128 code alone" > "/dev/stderr"
            exit bad
        }' <<<"$kernel"
    ;;
neonfloor | a64floor)
    awk -F'\t' -v check="$check" '
        function same(x, y) { return x == y }
        {
            insn = $2
            op = insn; sub(/ .*/, "", op)
            args = insn; sub(/^[^ ]+ +/, "", args)
            gsub(/ /, "", args)
            n = split(args, a, ",")
        }
        # Anything naming the stack pointer, or a push or pop, is stack traffic.
        op ~ /^(v?push|v?pop|stp|ldp)$/ || args ~ /(^|[[{,])sp([],}!]|$)/ { key = "stack: " insn; count[key]++; next }
        check == "neonfloor" && op ~ /^v/ {
            if (op == "vld2.8" && args ~ /^\{d[0-9]+-d[0-9]+\},\[[a-z0-9]+(:[0-9]+)?\](!|,[a-z0-9]+)?$/) {
                split(substr(args, 3), r, /[-d}]+/)
                key = (r[2] - r[1] == 3) ? "vld2.8 four registers" : "other: " insn
            } else if (op == "vand") key = "vand"
            else if (op == "vshl.u8" && n == 3 && a[3] ~ /^d[0-9]+$/) key = "vshl.u8 register"
            else if (op == "vpadd.i8" && n == 3 && same(a[2], a[3])) key = "vpadd.i8"
            else if (op == "vshr.u8" && n == 3 && a[3] ~ /^#[1-7]$/) key = "vshr.u8"
            else if (op == "vst1.8" && args ~ /^\{d[0-9]+\[[0-7]\]\},\[[a-z0-9]+\](!|,[a-z0-9]+)?$/) key = "single-lane store"
            else key = "other: " insn
            count[key]++
            next
        }
        check == "a64floor" && args ~ /(^|[{,])(v[0-9]+\.|[bhsdq][0-9]+(,|$))/ {
            if (op == "ld2" && args ~ /^\{v[0-9]+\.8b,v[0-9]+\.8b\},\[x[0-9]+\]/) key = "ld2 two 8-byte registers"
            else if (op == "ld2" && args ~ /^\{v[0-9]+\.16b,v[0-9]+\.16b\},\[x[0-9]+\]/) key = "ld2 two 16-byte registers"
            else if ((op == "mov" || op == "dup") && args ~ /^d[0-9]+,v[0-9]+\.d\[1\]$/) key = "upper-half move"
            else if (op == "ext" && args ~ /,#8$/) key = "upper-half move"
            else if (op == "and" && args ~ /^v[0-9]+\.8b,v[0-9]+\.8b,v[0-9]+\.8b$/) key = "and"
            else if (op == "ushl" && args ~ /^v[0-9]+\.8b,v[0-9]+\.8b,v[0-9]+\.8b$/) key = "ushl register"
            else if (op == "addp" && args ~ /^v[0-9]+\.8b,/ && same(a[2], a[3])) key = "addp"
            else if (op == "ushr" && args ~ /^v[0-9]+\.8b,v[0-9]+\.8b,#[1-7]$/) key = "ushr"
            else if (op == "st1" && args ~ /^\{v[0-9]+\.b\}\[0\],\[x[0-9]+\]/) key = "single-lane store"
            else if (op == "str" && args ~ /^b[0-9]+,\[x[0-9]+/) key = "single-lane store"
            else key = "other: " insn
            count[key]++
            next
        }
        { scalar++ }
        function num(k) { return (k in count) ? count[k] : 0 }
        END {
            if (check == "neonfloor") {
                split("vld2.8 four registers|vand|vshl.u8 register|vpadd.i8|vshr.u8|single-lane store", order, "|")
                want["vld2.8 four registers"] = 1
                want["vand"] = 32
                want["vshl.u8 register"] = 32
                want["vpadd.i8"] = 96
                shifts = "vshr.u8"
            } else {
                split("ld2 two 8-byte registers|ld2 two 16-byte registers|upper-half move|and|ushl register|addp|ushr|single-lane store", order, "|")
                want["and"] = 32
                want["ushl register"] = 32
                want["addp"] = 96
                shifts = "ushr"
                two8 = num("ld2 two 8-byte registers")
                one16 = num("ld2 two 16-byte registers")
                halves = num("upper-half move")
                if (!((two8 == 2 && one16 == 0 && halves == 0) || (two8 == 0 && one16 == 1 && halves <= 2))) bad = 1
            }
            want["single-lane store"] = 32
            for (k in want) if (num(k) != want[k]) bad = 1
            if (num(shifts) > 28) bad = 1
            for (i = 1; i in order; i++) {
                printf "%6d  %s\n", num(order[i]), order[i]
                listed[order[i]] = 1
            }
            for (k in count) {
                if (k in listed) continue
                bad = 1
                printf "%6d  %s\n", count[k], k
            }
            printf "%6d  scalar (addresses, return)\n", scalar
            if (bad) print "the kernel is off its instruction floor" > "/dev/stderr"
            exit bad
        }' <<<"$kernel"
    ;;
*)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac
