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
#
# Exits with 77 (skipped) when llvm-mca is missing.
#
# Usage: kernelcycles.sh arm|aarch64 LLVM-MCA OBJDUMP LIBRARY kernel|FUNCTION CORE=LIMIT...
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
if printf '%s\n' "$kernel" | grep -qE '	(b|bl|blx|cbz|cbnz|b\.[a-z]+|tbz|tbnz|bne|beq) '; then
    echo "the code branches: llvm-mca measures straight-line code only" >&2
    exit 1
fi
if [ "$arch" = aarch64 ]; then
    mca_args=(-mtriple=aarch64-linux-gnu)
elif printf '%s\n' "$kernel" | awk -F'\t' '("0x" $1) % 4 != 0 { found = 1 } END { exit !found }'; then
    # Thumb-2: some instructions take two bytes.
    mca_args=(-mtriple=thumbv7a-linux-gnueabihf -mattr=+neon)
else
    mca_args=(-mtriple=armv7a-linux-gnueabihf -mattr=+neon)
fi

# llvm-mca reads assembly: no addresses, and register ranges spelled out.
# Its Cortex-A9 model cannot time a transfer of several registers (push,
# pop, ldm, stm, vldm, vstm), so each becomes the single loads and stores it
# is made of, in the order the core makes them.
source=$(mktemp)
trap 'rm -f "$source"' EXIT
printf '%s\n' "$kernel" | cut -f2 | perl -ne '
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
    print @out;' >"$source"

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
    cycles=$(printf '%s\n' "$report" | awk '/^Total Cycles:/ { printf "%.2f", $3 / 100 }')
    floor=$(printf '%s\n' "$report" | awk '/^Block RThroughput:/ { print $3 }')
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
if [ "$bad" -ne 0 ]; then
    echo "a figure is over its limit or cannot be right" >&2
fi
exit "$bad"
