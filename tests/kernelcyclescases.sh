#!/usr/bin/env bash
# Checks kernelcycles.sh itself on this build's kernel: it passes the kernel
# at its limits, and fails it at a limit just under the figure it measures,
# and when llvm-mca reports a tenth of the true cycles, which puts the
# figure under the floor it prints beside it. It refuses, saying why, the
# kernel's listing with a branch, a call or a return before the end put in,
# and, on 32-bit ARM, the kernel measured by an llvm-mca that reads Thumb-2
# as ARM and ARM as Thumb-2.
# Usage: kernelcyclescases.sh arm|aarch64 LLVM-MCA OBJDUMP LIBRARY CORE=LIMIT...
set -euo pipefail
arch=$1
mca=$2
objdump=$3
library=$4
shift 4
here=$(dirname "$0")

if ! command -v "$mca" >/dev/null; then
    echo "SKIPPED: no llvm-mca (Debian's llvm package) to measure the kernel with" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
# expect pass|fail WHAT MCA [- -]: the verdict on the kernel in LIBRARY, or
# given "- -", on the listing in $work/listing. A failure must say $reason
# when that is set.
reason=""
expect() {
    local want=$1 what=$2 got=pass
    "$here"/kernelcycles.sh "$arch" "$3" "${4:-$objdump}" "${5:-$library}" kernel "${limits[@]}" \
        <"$work/listing" >/dev/null 2>"$work/why.txt" || got=fail
    if [ "$got" = fail ] && [ -n "$reason" ] && ! grep -qF "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; cat "$work/why.txt" >&2; bad=1; }
}
: >"$work/listing"

limits=("$@")
expect pass "at the limits ${limits[*]}" "$mca"

# Each core's limit just under what it costs now.
limits=()
for corelimit in "$@"; do
    "$here"/kernelcycles.sh "$arch" "$mca" "$objdump" "$library" kernel "$corelimit" >"$work/table.txt"
    figure=$(awk 'NR == 2 { print $2 }' "$work/table.txt")
    limits+=("${corelimit%=*}=$(awk -v f="$figure" 'BEGIN { print f - 0.01 }')")
done
expect fail "at limits just under its figures: ${limits[*]}" "$mca"

fake=$work/tenth
printf '#!/bin/sh\n"%s" "$@" | awk '"'"'/^Total Cycles:/ { $3 = int($3 / 10) } { print }'"'"'\n' \
    "$(command -v "$mca")" >"$fake"
chmod +x "$fake"
limits=("$@")
expect fail "with a tenth of the cycles reported" "$fake"

# The untraced kernel's listing with an instruction put in after its first.
untraced='^[0-9a-f]+ <void transposeblock16<\(tracemode\)1>\('
listing=$(awk -v f="$untraced" '$0 ~ f { inside = 1 } inside { print } inside && /^$/ { exit }' \
    <<<"$("$objdump" -d -C --no-show-raw-insn "$library")")
if [ "$arch" = aarch64 ]; then
    branches=("bl	0 <memcpy>" "b.ne	40 <x>" "cbz	x0, 40 <x>" "tbz	w0, #0, 40 <x>" "blr	x3" "ret")
else
    branches=("bl	0 <memcpy>" "bne.n	40 <x>" "cbz	r0, 40 <x>" "blx	r3" "bx	lr" "pop	{r4, pc}")
fi
printf '%s\n' "$listing" >"$work/listing"
expect pass "its listing, read on standard input" "$mca" - -
reason="the code branches"
for branch in "${branches[@]}"; do
    awk -v insn="$branch" '{ print } !done && /^ +[0-9a-f]+:\t/ { print "   2:\t" insn; done = 1 }' \
        <<<"$listing" >"$work/listing"
    expect fail "${branch/	/ } after the first instruction" "$mca" - -
done
: >"$work/listing"

if [ "$arch" = arm ]; then
    # An llvm-mca that reads Thumb-2 as ARM and ARM as Thumb-2, whichever the
    # kernel is: its figures would be those of other instructions.
    cat >"$work/swapped" <<EOF
#!/bin/sh
for a; do
    shift
    case \$a in
    -mtriple=thumbv7a-*) a=-mtriple=armv7a-\${a#-mtriple=thumbv7a-} ;;
    -mtriple=armv7a-*) a=-mtriple=thumbv7a-\${a#-mtriple=armv7a-} ;;
    esac
    set -- "\$@" "\$a"
done
exec "$(command -v "$mca")" "\$@"
EOF
    chmod +x "$work/swapped"
    reason="no figure is measured in the wrong instruction set"
    expect fail "measured in the other instruction set" "$work/swapped"
fi
exit "$bad"
