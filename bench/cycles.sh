#!/usr/bin/env bash
# Prints what the kernel and the library's kernels cost on llvm-mca's models
# of processors, for each build of this tree that exists.
#
# First the ARM cores, for each ARM build (armhf, aarch64, each by GCC and by
# Clang): the kernel per block of 32 bytes with its floor, the kernel per 512
# bytes (16 blocks), and the library's NEON kernel per 512 bytes (one call),
# transposing and back; then the NEON kernels on 4- and 8-byte elements,
# per 512 bytes, beside the 16-bit ones.
#
# Then x86-64, for the host builds (host by GCC, host-clang by Clang): the
# library's AVX2 network and two GFNI kernels per 512 bytes, on the models of
# Ice Lake server (GFNI, AVX-512 with VBMI) and Alder Lake (GFNI on 32-byte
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

echo "Cycles on llvm-mca's core models: the kernel per block and per 512 bytes, the library's NEON kernel per 512 bytes both ways."
printf '%-8s %-11s %15s %17s %15s %15s %15s\n' "" "" "kernel floor" "kernel, block" "kernel, 512 B" "library, there" "library, back"
printf '%-8s %-11s %7s %7s %8s %8s %7s %7s %7s %7s %7s %7s\n' target core GCC Clang GCC Clang GCC Clang GCC Clang GCC Clang
for target in armhf aarch64; do
    for core in ${cores[$target]}; do
        read -r kgcc fgcc < <(measure "$target" src/libbitplanescore.a kernel "$core")
        read -r kclang fclang < <(measure "$target-clang" src/libbitplanescore.a kernel "$core")
        read -r ngcc _ < <(measure "$target" lib/libbitplanes.a bitplanes::neontranspose512 "$core")
        read -r nclang _ < <(measure "$target-clang" lib/libbitplanes.a bitplanes::neontranspose512 "$core")
        read -r ugcc _ < <(measure "$target" lib/libbitplanes.a bitplanes::neonuntranspose512 "$core")
        read -r uclang _ < <(measure "$target-clang" lib/libbitplanes.a bitplanes::neonuntranspose512 "$core")
        times16() { [ "$1" = - ] && echo - || awk -v c="$1" 'BEGIN { printf "%.0f", 16 * c }'; }
        whole() { [ "$1" = - ] && echo - || awk -v c="$1" 'BEGIN { printf "%.0f", c }'; }
        printf '%-8s %-11s %7s %7s %8s %8s %7s %7s %7s %7s %7s %7s\n' "$target" "$core" "$fgcc" "$fclang" \
            "$kgcc" "$kclang" "$(times16 "$kgcc")" "$(times16 "$kclang")" "$(whole "$ngcc")" \
            "$(whole "$nclang")" "$(whole "$ugcc")" "$(whole "$uclang")"
    done
done

echo
echo "The library's NEON kernels on 4- and 8-byte elements, per 512 bytes both ways, beside the 16-bit one's."
printf '%-8s %-11s %15s %15s %15s %15s %15s %15s\n' "" "" "16-bit, there" "back" "32-bit, there" "back" "64-bit, there" "back"
printf '%-8s %-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' target core GCC Clang GCC Clang GCC Clang GCC Clang GCC Clang GCC Clang
for target in armhf aarch64; do
    for core in ${cores[$target]}; do
        row=()
        for kernel in transpose512:1 untranspose512:1 transpose512w4:1 untranspose512w4:1 transpose1024w8:2 untranspose1024w8:2; do
            for p in "$target" "$target-clang"; do
                read -r c _ < <(measure "$p" lib/libbitplanes.a "bitplanes::neon${kernel%:*}" "$core")
                row+=("$([ "$c" = - ] && echo - || awk -v c="$c" -v per="${kernel#*:}" 'BEGIN { printf "%.0f", c / per }')")
            done
        done
        printf '%-8s %-11s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' "$target" "$core" "${row[@]}"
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

# x86-64. GCC's AVX-512 kernel calls the template that holds its code once
# for each 512 bytes, Clang's holds it; the others hold their code: each is
# measured where its code is, one call run 100 times back to back, per 512
# bytes. "-" where the build does not exist or the model has no such
# instructions (AVX-512 on Alder Lake).
declare -A holds=(
    [gfniavx512transpose1024]="void bitplanes::gfni::zmm::form<bitplanes::gfniops::avx512>::forward<2ul, false>"
)
# 512-byte units of one call: of each kernel, and of the template it calls.
declare -A units=([avx2transpose512]=1 [gfniavx2transpose512]=1 [gfniavx512transpose1024]=2)
x86cycles() {
    local p=$1 function=$2 core=$3 library=build/$1/lib/libbitplanes.a listing per
    if [ ! -f "$library" ]; then
        echo -
        return
    fi
    per=${units[$function]}
    if [ -n "${holds[$function]:-}" ] &&
        listing=$(tests/kernelcode.sh list objdump "$library" "${holds[$function]}" 2>/dev/null) &&
        [ -n "$listing" ]; then
        per=1
    else
        listing=$(tests/kernelcode.sh list objdump "$library" "bitplanes::$function")
    fi
    printf '%s\n' "$listing" | cut -f2 |
        { "$mca" -mtriple=x86_64-linux-gnu -mcpu="$core" -iterations=100 2>/dev/null || true; } |
        awk -v per="$((100 * per))" '/^Total Cycles:/ { c = sprintf("%.0f", $3 / per) } END { print c == "" ? "-" : c }'
}

echo
echo "Cycles per 512 bytes on llvm-mca's x86-64 models: the library's AVX2 network and GFNI kernels."
printf '%-16s %15s %15s %15s\n' "" "AVX2 network" "GFNI, AVX2" "GFNI, AVX-512"
printf '%-16s %7s %7s %7s %7s %7s %7s\n' core GCC Clang GCC Clang GCC Clang
for core in icelake-server alderlake; do
    row=()
    for function in avx2transpose512 gfniavx2transpose512 gfniavx512transpose1024; do
        row+=("$(x86cycles host "$function" "$core")" "$(x86cycles host-clang "$function" "$core")")
    done
    printf '%-16s %7s %7s %7s %7s %7s %7s\n' "$core" "${row[@]}"
done
