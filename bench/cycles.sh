#!/usr/bin/env bash
# Prints one table of what the kernel and the NEON network cost on llvm-mca's
# models of the ARM cores, for each ARM build of this tree that exists
# (armhf, aarch64, each by GCC and by Clang): the kernel per block of 32
# bytes with its floor, the kernel per 512 bytes (16 blocks), and the network
# per 512 bytes (one call). Run it after tests/check.sh, or after building
# those presets.
#
# Usage: bench/cycles.sh
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A cores=([armhf]="cortex-a9 cortex-a57" [aarch64]="cortex-a53 cortex-a55 cortex-a57")
declare -A arch=([armhf]=arm [aarch64]=aarch64)
declare -A objdump=([armhf]=arm-linux-gnueabihf-objdump [aarch64]=aarch64-linux-gnu-objdump)

# "cycles floor" of FUNCTION (kernel, or a function's name) in the library
# built by preset P, on CORE; "- -" where that build does not exist.
measure() {
    local p=$1 library=$2 function=$3 core=$4 cache=build/$1/CMakeCache.txt
    if [ ! -f "$cache" ]; then
        echo "- -"
        return
    fi
    local mca
    mca=$(sed -nE 's/^BITPLANES_LLVM_MCA:[A-Z]+=//p' "$cache")
    tests/kernelcycles.sh "${arch[${p%-clang}]}" "$mca" "${objdump[${p%-clang}]}" "build/$p/$library" \
        "$function" "$core=1000000" | awk 'NR == 2 { print $2, $3 }'
}

if ! command -v llvm-mca >/dev/null && ! command -v llvm-mca-14 >/dev/null; then
    echo "no llvm-mca: install Debian's llvm package" >&2
    exit 1
fi

echo "Cycles on llvm-mca's core models: the kernel per block and per 512 bytes, the network per 512 bytes."
printf '%-8s %-11s %15s %17s %15s %15s\n' "" "" "kernel floor" "kernel, block" "kernel, 512 B" "network, 512 B"
printf '%-8s %-11s %7s %7s %8s %8s %7s %7s %7s %7s\n' target core GCC Clang GCC Clang GCC Clang GCC Clang
for target in armhf aarch64; do
    for core in ${cores[$target]}; do
        read -r kgcc fgcc < <(measure "$target" src/libbitplanescore.a kernel "$core")
        read -r kclang fclang < <(measure "$target-clang" src/libbitplanescore.a kernel "$core")
        read -r ngcc _ < <(measure "$target" bench/libbitplanesreferences.a neontranspose512 "$core")
        read -r nclang _ < <(measure "$target-clang" bench/libbitplanesreferences.a neontranspose512 "$core")
        times16() { [ "$1" = - ] && echo - || awk -v c="$1" 'BEGIN { printf "%.0f", 16 * c }'; }
        whole() { [ "$1" = - ] && echo - || awk -v c="$1" 'BEGIN { printf "%.0f", c }'; }
        printf '%-8s %-11s %7s %7s %8s %8s %7s %7s %7s %7s\n' "$target" "$core" "$fgcc" "$fclang" \
            "$kgcc" "$kclang" "$(times16 "$kgcc")" "$(times16 "$kclang")" "$(whole "$ngcc")" \
            "$(whole "$nclang")"
    done
done

# The floors differ between compilers by the scalar instructions each spends
# on store addresses; the floor check counts them.
printf '\nscalar instructions in the kernel (store addresses, return):'
for p in armhf armhf-clang aarch64 aarch64-clang; do
    [ -f "build/$p/CMakeCache.txt" ] || continue
    check=$([ "${p%-clang}" = armhf ] && echo neonfloor || echo a64floor)
    printf ' %s %s' "$p" "$(tests/kernelcode.sh "$check" "${objdump[${p%-clang}]}" \
        "build/$p/src/libbitplanescore.a" | awk '/scalar/ { print $1 }')"
done
echo
