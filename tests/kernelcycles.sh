#!/usr/bin/env bash
# What one call of FUNCTION in LIBRARY costs, in cycles, on llvm-mca's
# models of ARM cores: the function's straight-line code as this build
# compiled it, run back to back 100 times, cycles divided by 100. For the
# untraced kernel ("kernel") that is one block. Beside each figure the
# floor: the cycles the block's instruction mix needs on the model's pipes
# alone, with no wait for a result (llvm-mca's block reciprocal throughput).
# Fails, printing the table, when a block costs more than its limit, or less
# than its floor, which no schedule can: a measurement gone wrong. These
# are a model's figures, not timings: the same on every run and machine.
# Refuses to measure, saying why, code that branches, and code that llvm-mca
# would read in another instruction set than it was built in (on 32-bit ARM,
# Thumb-2, told by its two-byte instructions, or ARM).
#
# Exits with 77 (skipped) when llvm-mca is missing.
#
# Usage: kernelcycles.sh arm|aarch64 LLVM-MCA OBJDUMP LIBRARY kernel|FUNCTION CORE=LIMIT...
#        kernelcycles.sh arm|aarch64 LLVM-MCA - - kernel|FUNCTION CORE=LIMIT...
#            (reads OBJDUMP -d -C --no-show-raw-insn output)
set -euo pipefail
arch=$1
mca=$2
objdump=$3
library=$4
function=$5
shift 5
[ "$function" = kernel ] && function=""

if ! command -v "$mca" >/dev/null; then
    echo "SKIPPED: no llvm-mca (Debian's llvm package) to measure the kernel with" >&2
    exit 77
fi

kernel=$("$(dirname "$0")"/kernelcode.sh list "$objdump" "$library" ${function:+"$function"})

# Text goes to each reader as a here-string, never through a pipe: a reader
# that stops early would kill its writer with SIGPIPE, and under pipefail
# turn a verdict into a random failure, or, in an "if", into a pass.
#
# llvm-mca measures straight-line code: no branch, call or jump, and no
# return but the last instruction.
branches=$(awk -F'\t' -v arch="$arch" '
    { address[NR] = $1; insn[NR] = $2; op[NR] = $2; sub(/ .*/, "", op[NR]) }
    function isreturn(i) {
        if (arch == "aarch64") return op[i] ~ /^ret(aa|ab)?$/
        return insn[i] == "bx lr" || insn[i] ~ /^(pop|ldm[a-z]*(\.w)?) .*[{ ]pc}$/
    }
    function isbranch(i) {
        if (arch == "aarch64") return op[i] ~ /^(b|bl|br|blr|cbz|cbnz|tbz|tbnz)$|^b\.[a-z]+$|^(br|blr)a/
        return op[i] ~ /^(b|bl|blx|bx)(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?(\.[nw])?$/ ||
            op[i] ~ /^(cbz|cbnz|tbb|tbh)(\.[nw])?$/ || insn[i] ~ /^[a-z.]+ pc,/
    }
    END { for (i = 1; i <= NR; i++) if (i < NR && isreturn(i) || !isreturn(i) && isbranch(i)) print address[i] "\t" insn[i] }' <<<"$kernel")
if [ -n "$branches" ]; then
    printf '%s\n' "$branches" >&2
    echo "the code branches: llvm-mca measures straight-line code only" >&2
    exit 1
fi

# Each instruction with its size as built, the distance to the next one (the
# last one's is not known). On 32-bit ARM a two-byte instruction is Thumb-2.
sized=$(awk -F'\t' '
    function address(s,    i, x) { for (i = 1; i <= length(s); i++) x = 16 * x + index("0123456789abcdef", substr(s, i, 1)) - 1; return x }
    NR > 1 { print address($1) - last "\t" insn }
    { last = address($1); insn = $2 }
    END { if (NR > 0) print "-\t" insn }' <<<"$kernel")
if [ "$arch" = aarch64 ]; then
    isa=AArch64
    mca_args=(-mtriple=aarch64-linux-gnu)
elif grep -q '^2	' <<<"$sized"; then
    isa=Thumb-2
    mca_args=(-mtriple=thumbv7a-linux-gnueabihf -mattr=+neon)
else
    isa=ARM
    mca_args=(-mtriple=armv7a-linux-gnueabihf -mattr=+neon)
fi

# llvm-mca reads assembly: no addresses, and register ranges spelled out.
# Its Cortex-A9 model cannot time a transfer of several registers (push,
# pop, ldm, stm, vldm, vstm), so each becomes the single loads and stores it
# is made of, in the order the core makes them; those have no size as built.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
perl -ne '
    my ($size, $insn) = split /\t/, $_, 2;
    $_ = $insn;
    s/\{d(\d+)-d(\d+)\}/"{" . join(", ", map { "d$_" } $1 .. $2) . "}"/e;
    my @out = ($_);
    if (/^(push|stmdb)(?:\.w)? (?:sp!, )?\{(.*)\}$/) {
        @out = map { "str $_, [sp, #-4]!\n" } reverse split /, /, $2;
    } elsif (/^(pop|ldmia)(?:\.w)? (?:sp!, )?\{(.*)\}$/) {
        @out = map { "ldr $_, [sp], #4\n" } split /, /, $2;
    } elsif (/^(vpush|vpop|vstmia|vldmia|vstmdb|vldmdb) (?:(\w+)(!?), )?\{(.*)\}$/) {
        my ($op, $base, $back, @regs) = ($1, $2 // "sp", $3, split /, /, $4);
        my $store = $op =~ /^v(push|stm)/;
        my $down = $op =~ /^vpush|db$/;
        my $size = 8 * @regs;
        @out = ();
        push @out, "sub $base, $base, #$size\n" if $down && ($back || $op eq "vpush");
        for my $i (0 .. $#regs) {
            push @out, ($store ? "vstr" : "vldr") . " $regs[$i], [$base, #" . 8 * $i . "]\n";
        }
        push @out, "add $base, $base, #$size\n" if !$down && ($back || $op eq "vpop");
    }
    $size = "-" if @out > 1;
    print map { "$size\t$_" } @out;' <<<"$sized" >"$work/sized.s"
source=$work/source.s
cut -f2 "$work/sized.s" >"$source"

# llvm-mca must measure the instructions the build made, in the build's
# instruction set: each one it encodes must take as many bytes as it does in
# the build. Thumb-2 read as ARM, or the reverse, fails this; say so.
samesizes() {
    awk -F'\t' -v isa="$isa" -v triple="${mca_args[0]#-mtriple=}" '
        FNR == NR { built[++n] = $1; text[n] = $2; next }
        /Encodings:/ { at = index($0, "Encodings:"); inside = 1; next }
        inside && /^ *$/ { inside = 0 }
        inside {
            size = f[split(substr($0, 1, at - 1), f, " ")]
            if (++m <= n && built[m] != "-" && built[m] != size) {
                printf "instruction %d, %s: %d bytes as built, %d as llvm-mca reads it\n", m, text[m], built[m], size
                wrong++
            }
        }
        END {
            if (m != n) printf "llvm-mca read %d instructions of %d\n", m, n
            if (wrong || m != n) {
                printf "llvm-mca (-mtriple=%s) reads other instructions than the build made: the code is not %s code, and no figure is measured in the wrong instruction set\n", triple, isa
                exit 1
            }
        }' "$work/sized.s" -
}
first=${1%=*}
encoded=$("$mca" "${mca_args[@]}" -mcpu="$first" -iterations=1 --show-encoding "$source" 2>&1) || {
    printf '%s\n' "$encoded" >&2
    echo "llvm-mca could not read the code" >&2
    exit 1
}
samesizes <<<"$encoded" >&2 || exit 1

printf '%-12s %14s %8s %8s\n' core cycles/call floor limit
bad=0
for corelimit in "$@"; do
    core=${corelimit%=*}
    limit=${corelimit#*=}
    report=$("$mca" "${mca_args[@]}" -mcpu="$core" -iterations=100 "$source" 2>&1) || {
        printf '%s\n' "$report" >&2
        echo "llvm-mca could not read the kernel for $core" >&2
        exit 1
    }
    cycles=$(awk '/^Total Cycles:/ { printf "%.2f", $3 / 100 }' <<<"$report")
    floor=$(awk '/^Block RThroughput:/ { print $3 }' <<<"$report")
    verdict=""
    if [ -z "$cycles" ] || [ -z "$floor" ]; then
        verdict="  no figure in llvm-mca's report"
        bad=1
    elif awk -v c="$cycles" -v f="$floor" 'BEGIN { exit !(c < f) }'; then
        # No schedule beats the pipes: a figure under the floor was measured wrongly.
        verdict="  under the floor"
        bad=1
    elif awk -v c="$cycles" -v l="$limit" 'BEGIN { exit !(c > l) }'; then
        verdict="  over the limit"
        bad=1
    fi
    printf '%-12s %14s %8s %8s%s\n' "$core" "$cycles" "$floor" "$limit" "$verdict"
done
echo "$isa code, measured as $isa: llvm-mca encodes each instruction in as many bytes as the build"
if [ "$bad" -ne 0 ]; then
    echo "a figure is over its limit or cannot be right" >&2
fi
exit "$bad"
