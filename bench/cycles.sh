#!/usr/bin/env bash
# Prints what the kernel and the reference transpositions cost on llvm-mca's
# models of processors, for each build of this tree that exists.
#
# First the ARM cores, for each ARM build (armhf, aarch64, each by GCC and by
# Clang): the kernel per block of 32 bytes with its floor, the kernel per 512
# bytes (16 blocks), and the NEON network per 512 bytes (one call).
#
# Then x86-64, for the host builds (host by GCC, host-clang by Clang): the
# AVX2 network and the two GFNI transpositions per 512 bytes, on the models
# of Ice Lake server (GFNI, AVX-512 with VBMI) and Alder Lake (GFNI on 32-byte
# registers only, no AVX-512).
#
# Run it after tests/check.sh, or after building those presets.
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

mca=$(command -v llvm-mca || command -v llvm-mca-14 || true)
if [ -z "$mca" ]; then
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

# x86-64. GCC's reference functions jump to the template that holds their
# code, Clang's hold it: each is measured where its code is, one call run 100
# times back to back. "-" where the build does not exist or the model has no
# such instructions (AVX-512 on Alder Lake).
declare -A holds=(
    [avx2transpose512]="void network::transpose256<(anonymous namespace)::avx2ops>"
    [gfniavx2transpose512]="void gfni::ymm::transpose512<gfniops::avx2>"
    [gfnitranspose512]="void gfni::zmm::transpose512<gfniops::avx512>"
)
x86cycles() {
    local p=$1 function=$2 core=$3 library=build/$1/bench/libbitplanesreferences.a listing
    if [ ! -f "$library" ]; then
        echo -
        return
    fi
    listing=$(tests/kernelcode.sh list objdump "$library" "${holds[$function]}" 2>/dev/null ||
        tests/kernelcode.sh list objdump "$library" "$function")
    printf '%s\n' "$listing" | cut -f2 |
        { "$mca" -mtriple=x86_64-linux-gnu -mcpu="$core" -iterations=100 2>/dev/null || true; } |
        awk '/^Total Cycles:/ { c = sprintf("%.0f", $3 / 100) } END { print c == "" ? "-" : c }'
}

echo
echo "Cycles per 512 bytes on llvm-mca's x86-64 models: the AVX2 network and the GFNI transpositions."
printf '%-16s %15s %15s %15s\n' "" "AVX2 network" "GFNI, AVX2" "GFNI, AVX-512"
printf '%-16s %7s %7s %7s %7s %7s %7s\n' core GCC Clang GCC Clang GCC Clang
for core in icelake-server alderlake; do
    row=()
    for function in avx2transpose512 gfniavx2transpose512 gfnitranspose512; do
        row+=("$(x86cycles host "$function" "$core")" "$(x86cycles host-clang "$function" "$core")")
    done
    printf '%-16s %7s %7s %7s %7s %7s %7s\n' "$core" "${row[@]}"
done
