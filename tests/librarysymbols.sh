#!/usr/bin/env bash
# The names the library shows a program that links it, read by nm:
#
# - the shared library, when given, exports bitplanes_* and nothing else;
# - the static library defines no global name but bitplanes_* and those of
#   namespace bitplanes, and needs nothing of the C++ run-time library
#   (no exceptions, type information, guarded statics or operator new);
# - no weak name is defined by two of its objects: each method's file is
#   built for its own instructions, and the linker keeps one copy of a weak
#   name, which might be the one built for instructions the processor lacks.
#
# Usage: librarysymbols.sh NM STATIC [SHARED]
set -euo pipefail
nm=$1
static=$2
shared=${3:-}
bad=0

# "object name" for each defined global name of the static library, and its
# type: "object type name".
defined=$("$nm" -A -g --defined-only "$static" | awk '{ n = split($1, at, ":"); print at[n - 1], $(NF - 1), $NF }')
if [ -z "$defined" ]; then
    echo "$static defines no global name: is it the library?" >&2
    exit 1
fi

if [ -n "$shared" ]; then
    exported=$("$nm" -D --defined-only "$shared" | awk '$(NF - 1) != "A" { print $NF }')
    if ! grep -q '^bitplanes_transpose$' <<<"$exported"; then
        echo "$shared does not export bitplanes_transpose: is it the library?" >&2
        bad=1
    fi
    others=$(grep -v '^bitplanes_' <<<"$exported" || true)
    if [ -n "$others" ]; then
        echo "$shared exports names other than bitplanes_*:" >&2
        printf '   %s\n' $others >&2
        bad=1
    fi
fi

outside=$(awk '$3 !~ /^(bitplanes_|_ZNK?9bitplanes)/ { print "   " $1 ": " $3 }' <<<"$defined")
if [ -n "$outside" ]; then
    echo "$static defines global names outside bitplanes_* and namespace bitplanes:" >&2
    printf '%s\n' "$outside" >&2
    bad=1
fi

# What its objects need of each other is no one else's.
runtime=$("$nm" -u "$static" | awk '$NF ~ /^(_Z|__cxa_|__gxx_|_Unwind_|__dynamic_cast)/ && $NF !~ /^_ZNK?9bitplanes/ { print "   " $NF }' | sort -u)
if [ -n "$runtime" ]; then
    echo "$static needs the C++ run-time library:" >&2
    printf '%s\n' "$runtime" >&2
    bad=1
fi

twice=$(awk '$2 ~ /^[WVu]$/ { objects[$3] = objects[$3] " " $1; n[$3]++ }
    END { for (name in n) if (n[name] > 1) print "   " name " in" objects[name] }' <<<"$defined")
if [ -n "$twice" ]; then
    echo "$static defines weak names in more than one object:" >&2
    printf '%s\n' "$twice" >&2
    bad=1
fi

if [ "$bad" -eq 0 ]; then
    echo "$(wc -l <<<"$defined") global names, all ours; nothing of the C++ run-time library needed; no weak name twice"
fi
exit "$bad"
