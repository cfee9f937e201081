#!/usr/bin/env bash
# The untraced kernel's machine code as the compiler made it, mapped to the
# recipe: for every instruction of transposeblock16 in this build, the step
# it carries out in one block, and when llvm-mca's models of the ARM cores
# dispatch it, issue it and have its result ready. The explorer shows it
# beside the steps; the ARM presets hold it to the compiler's code.
#
# print    Writes the mapping, as JSON, to standard output.
# write    Writes it to JSON (cmake --build --preset armhf|aarch64 --target
#          machinecode writes explorer/machinecode/<target>.json).
# check    Makes it afresh and fails, showing the first difference, where it
#          differs from JSON: the compiler's code, its flags or the tool
#          changed, and the committed mapping no longer says what runs.
#          Exits 77 (skipped) without llvm-mca.
#
# The mapping follows the registers through the listing, as the processor
# would: on entry they hold the block's address, j, the plane buffer and the
# two constant vectors; the load's registers hold the four vectors (which
# one each is follows from the load's form and address); and every later
# instruction's result is named by what it computes from what its operands
# hold: an AND of a vector shifted right by k with the ones is pass k's vand
# of that vector, a pairwise add of pass k's per-lane shift its first vpadd,
# a vector shifted right by k + 1 (by one from pass k's, or by k + 1 from the
# load) pass k's vshr, and so on; a store is named by the gathered byte it
# writes, and its address must be where the recipe puts that byte; scalar
# registers hold sums of what came in (address arithmetic). An instruction
# that computes anything else, a recipe step made twice or never, and a
# store to the wrong place stop it with a message. The one thing the
# compiler may leave out is a shift whose result no pass reads (those of the
# last pass): it is listed as removed.
#
# The JSON names the target, the function, the compiler, the flags that
# shape the kernel's code, the disassembler, and what the registers hold on
# entry ("entry"). Then per instruction: "at" (its address in the function,
# hex), "text" (objdump's, comments dropped), "step" (load, vand, vshl,
# vpadd, store, vshr; or address, return), and for a recipe step "pass"
# (0-7), "vector" (0-3: lo[0], lo[1], hi[0], hi[1]), "add" (which vpadd,
# 1-3), "offset" (where a store writes, in bytes from plane buffer byte 2j),
# "vectors" (for the load, the vector each register it writes receives);
# "value" (what a scalar register it writes holds); "writes" (registers);
# "reads" (each register read, with the index of the instruction that wrote
# it, or what it held on entry). "removed" lists the recipe steps without an
# instruction. "timeline" holds, per core, one block run alone ("cycles", as
# llvm-mca -iterations=1 -timeline reports), with each instruction's
# dispatch, issue and ready cycle (the cycle from which an instruction that
# reads its result may issue), and beside it the figures of kernelcycles.sh:
# a block among blocks run back to back, and the floor.
#
# Usage: kernelmap.sh print|write|check armhf|aarch64 OBJDUMP LIBRARY LLVM-MCA COMPILER
#                     COMPILE-COMMANDS [JSON]
set -euo pipefail
mode=$1
target=$2
objdump=$3
library=$4
mca=$5
compiler=$6
compilecommands=$7
json=${8:-}
here=$(dirname "$0")

case $target in
armhf)
    arch=arm cores="cortex-a9 cortex-a57"
    entry="r0:block,r1:j,r2:planes,d0:onemask,d1:laneshift,lr:return address"
    ;;
aarch64)
    arch=aarch64 cores="cortex-a53 cortex-a57"
    entry="x0:block,w1:j,x2:planes,v0:onemask,v1:laneshift,x30:return address"
    ;;
*)
    echo "unknown target: $target" >&2
    exit 2
    ;;
esac
if ! command -v "$mca" >/dev/null; then
    echo "SKIPPED: no llvm-mca (Debian's llvm package) to time the kernel's instructions with" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The flags the kernel's file was compiled with that shape its code: the
# target, optimisation, code generation and language; not paths, macros or
# warnings.
flags=$(awk -F'"' '$2 == "command" { command = $4 }
    $2 == "file" && $4 ~ /\/src\/transpose\.cpp$/ {
        n = split(command, word, " ")
        for (i = 1; i <= n; i++) {
            if (word[i] ~ /^(-[mOf]|-std=|--target=)/) kept = kept (kept == "" ? "" : " ") word[i]
            if (word[i] == "-mllvm") kept = kept " " word[++i]
        }
        print kept
        exit
    }' "$compilecommands")
if [ -z "$flags" ]; then
    echo "no command for src/transpose.cpp in $compilecommands" >&2
    exit 1
fi

# The listing, as the machine-code checks read it.
"$here"/kernelcode.sh list "$objdump" "$library" >"$work/listing"

# The mapping: one JSON line per instruction, then the removed steps.
awk -F'\t' -v arch="$arch" -v entry="$entry" '
function failat(msg) {
    printf "instruction %d (%s: %s): %s\n", NR - 1, $1, $2, msg > "/dev/stderr"
    failed = 1
    exit 1
}
function number(s,    v, i) {
    sub(/^#/, "", s)
    if (s !~ /^0x/) return s + 0
    s = tolower(substr(s, 3))
    v = 0
    for (i = 1; i <= length(s); i++) v = 16 * v + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
}
# A register as the listing names it: the arrangement and lane dropped.
function shown(r) {
    sub(/\[[0-9]+\]$/, "", r)
    sub(/\.[0-9]*[bhsdq]$/, "", r)
    return r
}
# The register it is: one name for all that name it.
function reg(r) {
    r = shown(r)
    if (arch == "aarch64") {
        if (r ~ /^[bhsdqv][0-9]+$/) return "v" substr(r, 2)
        if (r ~ /^[wx][0-9]+$/) return "x" substr(r, 2)
        if (r == "lr") return "x30"
        return r
    }
    if (r == "sb") return "r9"
    if (r == "sl") return "r10"
    if (r == "fp") return "r11"
    if (r == "ip") return "r12"
    if (r == "lr") return "r14"
    return r
}
function general(r) {
    if (arch == "aarch64") return r ~ /^[wx][0-9]+$/
    return r ~ /^(r[0-9]+|sb|sl|fp|ip)$/
}
# Operands split at the commas outside braces and brackets.
function operands(s, out,    i, c, depth, n) {
    n = 1; out[1] = ""; depth = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "{" || c == "[") depth++
        if (c == "}" || c == "]") depth--
        if (c == "," && depth == 0) { out[++n] = ""; continue }
        if (c == " " && out[n] == "") continue
        out[n] = out[n] c
    }
    return s == "" ? 0 : n
}
# The registers of a list, {d20-d23}, {d19[0]} or {v4.8b, v5.8b}, in order.
function registers(s, out,    n, m, i, item, lo, hi, r) {
    sub(/^\{/, "", s); sub(/\}.*$/, "", s)
    n = 0
    m = split(s, item, /, */)
    for (i = 1; i <= m; i++) {
        if (item[i] ~ /^d[0-9]+-d[0-9]+$/) {
            split(item[i], r, /-?d/)
            for (lo = r[2]; lo <= r[3]; lo++) out[++n] = "d" lo
        } else out[++n] = item[i]
    }
    return n
}
# The lane of a single-lane list, {d19[0]} or {v19.b}[0].
function lane(s) {
    if (!match(s, /\[[0-9]+\]/)) return -1
    return substr(s, RSTART + 1, RLENGTH - 2) + 0
}

# What a register holds: "vector V S" (vector V shifted right by S), "and V
# S", "shl V S" and "add V S N" (the gather of pass S of vector V after its
# vand, vshl, N-th vpadd), "onemask", "laneshift", "sum B J P C" (B times the
# block address plus J times j plus P times the plane buffer plus C) or
# "return".
function read(r,    k) {
    k = reg(r)
    if (!(k in holds)) failat("reads " shown(r) ", which nothing has written")
    if (!((k, NR) in readnow)) {
        readnow[k, NR] = 1
        reads = reads (reads == "" ? "" : ", ") "\"" shown(r) "\": " from[k]
    }
    return holds[k]
}
function write(r, value) {
    pending[++npending] = reg(r)
    pendingvalue[npending] = value
    writes = writes (writes == "" ? "" : ", ") "\"" shown(r) "\""
}
function sum(b, j, p, c) { return "sum " b " " j " " p " " c }
function summand(value, part,    f) {
    if (split(value, f, " ") != 5 || f[1] != "sum") failat("reads " describe(value) " where it needs an address")
    return f[part]
}
function plus(x, y, times) {
    return sum(summand(x, 2) + times * summand(y, 2), summand(x, 3) + times * summand(y, 3),
               summand(x, 4) + times * summand(y, 4), summand(x, 5) + times * summand(y, 5))
}
function scaled(x, times) { return plus(sum(0, 0, 0, 0), x, times) }
# A sum as text: "planes + 2j + 33".
function sumtext(value,    text, t, name, i, c) {
    split("block planes j", name, " ")
    text = ""
    for (i = 1; i <= 3; i++) {
        c = summand(value, i == 1 ? 2 : i == 2 ? 4 : 3)
        if (c == 0) continue
        t = (c == 1 ? "" : c) name[i]
        text = text (text == "" ? "" : " + ") t
    }
    c = summand(value, 5)
    if (c != 0 || text == "") text = text (text == "" ? "" : " + ") c
    return text
}
# A value as the messages name it: "lo[1] >> 2", "vpadd 3 of hi[0] in pass 5".
function describe(value,    f) {
    split(value, f, " ")
    if (f[1] == "vector") return vectorname[f[2]] (f[3] ? " >> " f[3] : "")
    if (f[1] == "and") return "the vand of " vectorname[f[2]] " in pass " f[3]
    if (f[1] == "shl") return "the vshl of " vectorname[f[2]] " in pass " f[3]
    if (f[1] == "add") return "vpadd " f[4] " of " vectorname[f[2]] " in pass " f[3]
    if (f[1] == "sum") return sumtext(value)
    return "the " value
}
# A constant operand "#n", or a register holding a sum.
function addend(s) { return s ~ /^#/ ? sum(0, 0, 0, number(s)) : read(s) }

# A recipe step, made once.
function step(name, pass, vector, extra,    k) {
    k = name " " pass " " vector " " extra
    if (k in made) failat("makes " name (extra == "" ? "" : " " extra) " of " vectorname[vector] " in pass " pass ", which instruction " made[k] " made")
    made[k] = NR - 1
    fields = "\"step\": \"" name "\", \"pass\": " pass ", \"vector\": " vector
}
function vecpart(value, part,    f) { split(value, f, " "); return f[part] }

BEGIN {
    vectorname[0] = "lo[0]"; vectorname[1] = "lo[1]"; vectorname[2] = "hi[0]"; vectorname[3] = "hi[1]"
    onentry["block"] = sum(1, 0, 0, 0)
    onentry["j"] = sum(0, 1, 0, 0)
    onentry["planes"] = sum(0, 0, 1, 0)
    onentry["onemask"] = "onemask"
    onentry["laneshift"] = "laneshift"
    onentry["return address"] = "return"
    n = split(entry, pair, ",")
    for (i = 1; i <= n; i++) {
        split(pair[i], named, ":")
        holds[reg(named[1])] = onentry[named[2]]
        from[reg(named[1])] = "\"" named[2] "\""
    }
}
{
    text = $2
    op = text; sub(/ .*/, "", op)
    args = text; sub(/^[^ ]+ ?/, "", args)
    n = operands(args, a)
    reads = ""; writes = ""; npending = 0; fields = ""
    # The same operations in both instruction sets.
    kind = op
    if (op ~ /^(vand|and)$/) kind = "and"
    else if (op ~ /^(vshl\.u8|ushl)$/) kind = "shl"
    else if (op ~ /^(vpadd\.i8|addp)$/) kind = "padd"
    else if (op ~ /^(vshr\.u8|ushr)$/) kind = "shr"
    else if (op ~ /^(vld2\.8|ld2)$/) kind = "load"
    else if (op ~ /^(vst1\.8|st1)$/ || (op == "str" && a[1] ~ /^b[0-9]+$/)) kind = "store"
    else if (op ~ /^(add|adds|add\.w|addw|sub|subs|sub\.w|subw)$/) kind = "addsub"
    else if (op ~ /^(lsl|lsls|lsl\.w)$/) kind = "lsl"
    else if (op ~ /^(mov|movs|mov\.w)$/ && general(a[1])) kind = "mov"
    else if ((op == "bx" && a[1] == "lr") || (op == "ret" && n == 0)) kind = "return"
    if (kind ~ /^(and|shl|padd)$/ && n != 3) failat("takes " n " operands, not three registers")

    if (kind == "and") {
        x = read(a[2]); y = read(a[3])
        if (y == "onemask") { t = x; x = y; y = t }
        if (x != "onemask" || vecpart(y, 1) != "vector" || vecpart(y, 3) > 7)
            failat("is an AND of " describe(x) " and " describe(y) ", not of a vector a pass reads with the ones")
        step("vand", vecpart(y, 3), vecpart(y, 2))
        write(a[1], "and " vecpart(y, 2) " " vecpart(y, 3))
    } else if (kind == "shl") {
        x = read(a[2]); y = read(a[3])
        if (vecpart(x, 1) != "and" || y != "laneshift")
            failat("shifts " describe(x) " by " describe(y) ", not a vand result by the lane shifts")
        step("vshl", vecpart(x, 3), vecpart(x, 2))
        write(a[1], "shl " vecpart(x, 2) " " vecpart(x, 3))
    } else if (kind == "padd") {
        x = read(a[2]); y = read(a[3])
        if (x != y) failat("adds the pairs of two different vectors, " describe(x) " and " describe(y))
        if (vecpart(x, 1) == "shl") add = 1
        else if (vecpart(x, 1) == "add" && vecpart(x, 4) < 3) add = vecpart(x, 4) + 1
        else failat("adds the pairs of " describe(x) ", which no gather adds")
        step("vpadd", vecpart(x, 3), vecpart(x, 2), add)
        fields = fields ", \"add\": " add
        write(a[1], "add " vecpart(x, 2) " " vecpart(x, 3) " " add)
    } else if (kind == "shr") {
        x = read(a[2]); by = number(a[3])
        if (vecpart(x, 1) != "vector" || vecpart(x, 3) + by > 8)
            failat("shifts " describe(x) " right by " by ", which no pass does")
        # Shifted right by s, a vector is what pass s - 1 leaves for pass s.
        s = vecpart(x, 3) + by
        step("vshr", s - 1, vecpart(x, 2))
        write(a[1], "vector " vecpart(x, 2) " " s)
    } else if (kind == "load") {
        # vld2.8 of n registers reads 8n bytes as two-byte elements: the low
        # bytes go to the first n/2 registers, the high bytes to the rest, 8
        # elements a register. Elements 0-7 are lo, 8-15 hi.
        m = registers(a[1], list)
        if (a[1] ~ /\.16b/ || (m != 2 && m != 4)) failat("is a load this mapping cannot follow")
        base = a[2]; sub(/^\[/, "", base); sub(/(:[0-9]+)?\]!?$/, "", base)
        address = read(base)
        if (summand(address, 2) != 1 || summand(address, 3) != 0 || summand(address, 4) != 0 ||
            summand(address, 5) % 16 != 0)
            failat("loads from " sumtext(address) ", not from the block")
        first = summand(address, 5) / 16
        vectors = ""
        for (i = 1; i <= m; i++) {
            byte = int((i - 1) / (m / 2))
            half = first + (i - 1) % (m / 2)
            if (half > 1) failat("loads past the block")
            v = byte + 2 * half
            k = "load " v
            if (k in made) failat("loads " vectorname[v] " again")
            made[k] = NR - 1
            write(list[i], "vector " v " 0")
            vectors = vectors (i > 1 ? ", " : "") v
        }
        fields = "\"step\": \"load\", \"vectors\": [" vectors "]"
        if (a[2] ~ /!$/) after = plus(address, sum(0, 0, 0, 8 * m), 1)
        else if (n == 3) after = plus(address, addend(a[3]), 1)
        else after = ""
        if (after != "") {
            write(base, after)
            fields = fields ", \"value\": \"" sumtext(after) "\""
        }
    } else if (kind == "store") {
        # vst1.8 {dN[0]}, [rB]{!| rM}; st1 {vN.b}[0], [xB]{, #i}; str bN, [xB{, #i}]{!}{, #i}.
        registers(a[1], list)
        value = read(list[1])
        if (lane(a[1]) > 0 || (op != "str" && lane(a[1]) != 0))
            failat("stores lane " lane(a[1]) ", where the gathered byte is in every lane and the recipe stores lane 0")
        if (vecpart(value, 1) != "add" || vecpart(value, 4) != 3)
            failat("stores " describe(value) ", which is no gathered byte")
        inside = a[2]; sub(/^\[/, "", inside); sub(/\]!?$/, "", inside)
        split(inside, part, /, */)
        base = part[1]
        address = read(base)
        # An offset register may be extended from 32 bits (j is) and scaled.
        scale = part[3]
        if (scale !~ /^((uxtw|sxtw|lsl)( #[0-3])?)?$/) failat("is an address form this mapping cannot follow")
        sub(/^[a-z]+ ?/, "", scale)
        if (2 in part) address = plus(address, addend(part[2]), 2 ^ number(scale))
        v = vecpart(value, 2); pass = vecpart(value, 3)
        offset = 32 * pass + 256 * (v % 2) + int(v / 2)
        if (address != sum(0, 2, 1, offset))
            failat("stores " vectorname[v] " of pass " pass " at " sumtext(address) ", where the recipe puts it at " sumtext(sum(0, 2, 1, offset)))
        step("store", pass, v)
        fields = fields ", \"offset\": " offset
        if (a[2] ~ /!$/) {
            after = op == "str" ? address : plus(address, sum(0, 0, 0, 1), 1)
        } else if (n == 3) after = plus(address, addend(a[3]), 1)
        else after = ""
        if (after != "") {
            write(base, after)
            fields = fields ", \"value\": \"" sumtext(after) "\""
        }
    } else if (kind == "addsub" || kind == "lsl" || kind == "mov") {
        if (kind == "mov") result = addend(a[2])
        else if (kind == "lsl") result = scaled(read(a[2]), 2 ^ number(a[3]))
        else {
            times = op ~ /^sub/ ? -1 : 1
            if (n == 2) { x = read(a[1]); y = addend(a[2]) } else { x = read(a[2]); y = addend(a[3]) }
            if (n == 4) {
                if (a[4] !~ /^lsl #/) failat("is an operand form this mapping cannot follow")
                times *= 2 ^ number(substr(a[4], 5))
            }
            result = plus(x, y, times)
        }
        write(a[1], result)
        fields = "\"step\": \"address\", \"value\": \"" sumtext(result) "\""
    } else if (kind == "return") {
        if (n) read(a[1])
        fields = "\"step\": \"return\""
    } else failat("is an instruction this mapping cannot follow")

    for (i = 1; i <= npending; i++) {
        holds[pending[i]] = pendingvalue[i]
        from[pending[i]] = NR - 1
    }
    gsub(/\\/, "\\\\", text); gsub(/"/, "\\\"", text)
    line[NR] = "{\"at\": \"" $1 "\", \"text\": \"" text "\", " fields ", \"writes\": [" writes "], \"reads\": {" reads "}}"
}
END {
    if (failed) exit 1
    # Every step of the recipe, but the shifts of the last pass.
    split("vand vshl vpadd store vshr", names, " ")
    for (v = 0; v < 4; v++) {
        if (!(("load " v) in made)) missing = missing "\n  the load of " vectorname[v]
        for (k = 0; k < 8; k++) {
            for (s = 1; s <= 5; s++) {
                for (add = 1; add <= (names[s] == "vpadd" ? 3 : 1); add++) {
                    key = names[s] " " k " " v " " (names[s] == "vpadd" ? add : "")
                    if (key in made) continue
                    if (names[s] == "vshr" && k == 7) {
                        removed = removed (removed == "" ? "" : ",\n    ") "{\"step\": \"vshr\", \"pass\": 7, \"vector\": " v "}"
                        continue
                    }
                    missing = missing "\n  " names[s] (names[s] == "vpadd" ? " " add : "") " of pass " k " of " vectorname[v]
                }
            }
        }
    }
    if (missing != "") {
        print "no instruction makes these steps of the recipe:" missing > "/dev/stderr"
        exit 1
    }
    print "  \"instructions\": ["
    for (i = 1; i <= NR; i++) print "    " line[i] (i < NR ? "," : "")
    print "  ],"
    print "  \"removed\": [" (removed == "" ? "" : "\n    " removed "\n  ") "],"
}' "$work/listing" >"$work/mapping"

# Each core's timeline of one block, from the listing kernelcycles.sh hands
# llvm-mca (Thumb-2 detected, as it does): through an llvm-mca that also
# writes the timeline of one iteration beside the report it is asked for.
cat >"$work/mca" <<EOF
#!/usr/bin/env bash
args=()
for a; do
    case \$a in
    -iterations=*) ;;
    -mcpu=*) core=\${a#-mcpu=}; args+=("\$a") ;;
    *) args+=("\$a") ;;
    esac
done
"$(command -v "$mca")" "\${args[@]}" -iterations=1 -timeline -timeline-max-cycles=0 >"$work/\$core.timeline" || exit
exec "$(command -v "$mca")" "\$@"
EOF
chmod +x "$work/mca"
corelimits=()
for core in $cores; do corelimits+=("$core=1000000"); done
"$here"/kernelcycles.sh "$arch" "$work/mca" "$objdump" "$library" kernel "${corelimits[@]}" \
    >"$work/figures"

{
    echo "{"
    printf '  "target": "%s",\n' "$target"
    printf '  "function": "%s",\n' "$("$objdump" -d -C "$library" |
        sed -nE 's/^[0-9a-f]+ <(void transposeblock16<\(tracemode\)1>\(.*\))>:$/\1/p')"
    printf '  "compiler": "%s %s",\n' "$(basename "$compiler")" "$("$compiler" -dumpfullversion 2>/dev/null || "$compiler" -dumpversion)"
    printf '  "flags": "%s",\n' "$flags"
    printf '  "disassembler": "%s -d -C --no-show-raw-insn",\n' "$(basename "$objdump")"
    printf '  "entry": {%s},\n' "$(sed -E 's/([^,:]+):([^,]+)/"\1": "\2"/g; s/,/, /g' <<<"$entry")"
    cat "$work/mapping"
    printf '  "timeline": {\n'
    printf '    "llvm-mca": "%s",\n' "$("$mca" --version | awk '/LLVM version/ && v == "" { v = $NF } END { print v }')"
    printf '    "columns": ["dispatch", "issue", "ready"],\n'
    printf '    "cores": {\n'
    for core in $cores; do
        # Each row: the cycles of D (dispatched), of the first e or E
        # (issued) and of E (executed: its result can be read from then on).
        awk -v core="$core" -v comma="$([ "$core" = "${cores##* }" ] || echo ,)" \
            -v figures="$(awk -v core="$core" '$1 == core { print "\"block\": " $2 ", \"floor\": " $3 }' "$work/figures")" '
            FNR == NR { split($2, word, " "); mnemonic[FNR - 1] = word[1]; count++; next }
            /^Total Cycles:/ { cycles = $3 }
            /^Timeline view:/ { timeline = 1; next }
            timeline && /^\[0,[0-9]+\]/ {
                i = substr($1, 4) + 0
                chart = substr($0, 11)
                match(chart, /   [a-z]/)
                split(substr(chart, RSTART + 3), word, /[ \t]/)
                chart = substr(chart, 1, RSTART - 1)
                if (i != rows || word[1] != mnemonic[i]) {
                    printf "%s: llvm-mca timed %s where the listing has %s\n", core, word[1], mnemonic[rows] > "/dev/stderr"
                    failed = 1
                    exit 1
                }
                match(chart, /[eE]/)
                row[rows++] = "[" index(chart, "D") - 1 ", " RSTART - 1 ", " index(chart, "E") - 1 "]"
            }
            END {
                if (failed) exit 1
                if (rows != count) {
                    printf "%s: llvm-mca timed %d instructions of %d\n", core, rows, count > "/dev/stderr"
                    exit 1
                }
                printf "      \"%s\": {\"cycles\": %d, %s,\n", core, cycles, figures
                print "        \"instructions\": ["
                for (i = 0; i < rows; i++) printf "          %s%s\n", row[i], i + 1 < rows ? "," : ""
                printf "        ]\n      }%s\n", comma
            }' "$work/listing" "$work/$core.timeline"
    done
    printf '    }\n  }\n}\n'
} >"$work/json"

case $mode in
print) cat "$work/json" ;;
write) cp "$work/json" "$json" ;;
check)
    if cmp -s "$work/json" "$json"; then
        echo "$json: what the compiler makes of the kernel now, $(wc -l <"$work/listing") instructions"
    else
        diff -u "$json" "$work/json" | head -20 >&2 || true
        echo "$json differs from what the compiler makes of the kernel now: if the change is meant," \
            "write it anew with cmake --build --preset $target --target machinecode" >&2
        exit 1
    fi
    ;;
*)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
