#!/usr/bin/env bash
# Checks kernelcycles.sh itself on this build's kernel: it passes the kernel
# at its limits, and fails it at a limit just under the figure it measures,
# and when llvm-mca reports a tenth of the true cycles, which puts the
# figure under the floor it prints beside it.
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

bad=0
expect() {
    local want=$1 what=$2 got=pass
    shift 2
    "$here"/kernelcycles.sh "$arch" "$@" "$objdump" "$library" kernel "${limits[@]}" >/dev/null 2>&1 ||
        got=fail
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; bad=1; }
}

limits=("$@")
expect pass "at the limits ${limits[*]}" "$mca"

# Each core's limit just under what it costs now.
limits=()
for corelimit in "$@"; do
    figure=$("$here"/kernelcycles.sh "$arch" "$mca" "$objdump" "$library" kernel "$corelimit" |
        awk 'NR == 2 { print $2 }')
    limits+=("${corelimit%=*}=$(awk -v f="$figure" 'BEGIN { print f - 0.01 }')")
done
expect fail "at limits just under its figures: ${limits[*]}" "$mca"

fake=$(mktemp)
trap 'rm -f "$fake"' EXIT
printf '#!/bin/sh\n"%s" "$@" | awk '"'"'/^Total Cycles:/ { $3 = int($3 / 10) } { print }'"'"'\n' \
    "$(command -v "$mca")" >"$fake"
chmod +x "$fake"
limits=("$@")
expect fail "with a tenth of the cycles reported" "$fake"
exit "$bad"
