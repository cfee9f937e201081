#!/usr/bin/env bash
# Builds and tests bitplanes on every target this machine can reach: the host
# (on its native byte-vector layer and on the portable one), and ARMv7-A
# (armhf) and AArch64 under qemu-user. Run as root, it first
# installs the Debian packages it is missing; otherwise it tests what it can
# and says what it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each target needs beyond g++ and cmake.
declare -A needs=(
    [host]="googletest libbenchmark-dev"
    [portable]="googletest libbenchmark-dev"
    [armhf]="googletest g++-arm-linux-gnueabihf qemu-user"
    [aarch64]="googletest g++-aarch64-linux-gnu qemu-user"
)
targets=(host portable armhf aarch64)
tools="ninja-build"

missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
            echo "$p"
    done
}

wanted=$(missing $(printf '%s\n' $tools "${needs[@]}" | tr ' ' '\n' | sort -u))
if [ -n "$wanted" ] && [ "$(id -u)" -eq 0 ]; then
    echo "== installing: $(echo $wanted)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $wanted >/dev/null
fi

run=()
skipped=()
for t in "${targets[@]}"; do
    if [ -z "$(missing ${needs[$t]})" ]; then
        run+=("$t")
    else
        skipped+=("$t")
    fi
done
if [ ${#skipped[@]} -gt 0 ]; then
    echo "== skipping ${skipped[*]}: packages missing. As root, enable every target with:"
    echo "   apt-get install $(echo $(missing $(printf '%s\n' "${needs[@]}" | tr ' ' '\n' | sort -u)))"
fi
if [[ " ${skipped[*]} " == *" host "* ]]; then
    echo "== cannot test even the host" >&2
    exit 1
fi

if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=Ninja
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for t in "${run[@]}"; do
    echo "== $t"
    cmake --preset "$t" >/dev/null
    cmake --build --preset "$t"
    ctest --preset "$t"
    build/"$t"/run >build/"$t"/output.txt
done

# Every target must print the same bytes.
for t in "${run[@]}"; do
    cmp build/host/output.txt build/"$t"/output.txt
done
echo "== ${run[*]}: all tests passed, the same $(wc -l <build/host/output.txt) lines from each"
