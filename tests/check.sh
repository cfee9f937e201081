#!/usr/bin/env bash
# Builds and tests bitplanes on every target this machine can reach: the host
# (on its native byte-vector layer, on the portable one, and under the address
# and undefined-behaviour sanitizers), and ARMv7-A (armhf) and AArch64 under
# qemu-user, each of host, armhf and AArch64 with GCC and with Clang; runs the
# quality gates (formatting, clang-tidy, memcheck); and checks that every
# target prints the same bytes. Warnings are errors
# throughout. Run as root, it first installs the Debian packages it is
# missing; otherwise it runs what it can and says what it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each target and gate needs beyond g++ and cmake.
declare -A needs=(
    [host]="googletest libbenchmark-dev"
    [portable]="googletest libbenchmark-dev"
    [asan]="googletest"
    [armhf]="googletest g++-arm-linux-gnueabihf qemu-user"
    [aarch64]="googletest g++-aarch64-linux-gnu qemu-user"
    [host-clang]="googletest libbenchmark-dev clang"
    [armhf-clang]="googletest g++-arm-linux-gnueabihf qemu-user clang"
    [aarch64-clang]="googletest g++-aarch64-linux-gnu qemu-user clang"
    [format]="clang-format"
    [tidy]="clang-tidy"
    [memcheck]="valgrind"
)
targets=(host portable asan armhf aarch64 host-clang armhf-clang aarch64-clang)
gates=(format tidy memcheck)
# Installed when missing, but no target needs them: without ninja the build
# uses make, and without llvm (llvm-mca) or librsvg2-bin (rsvg-convert) the
# cycle tests and the figure rendering test say they skipped.
tools="ninja-build llvm librsvg2-bin"

missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
            echo "$p"
    done
}
allneeds() { printf '%s\n' "${needs[@]}" | tr ' ' '\n' | sort -u; }

wanted=$(missing $tools $(allneeds))
if [ -n "$wanted" ] && [ "$(id -u)" -eq 0 ]; then
    echo "== installing: $(echo $wanted)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $wanted >/dev/null
fi

ready() { [ -z "$(missing ${needs[$1]})" ]; }
skipped=()
for t in "${targets[@]}" "${gates[@]}"; do
    ready "$t" || skipped+=("$t")
done
if [ ${#skipped[@]} -gt 0 ]; then
    echo "== skipping ${skipped[*]}: packages missing. As root, enable everything with:"
    echo "   apt-get install $(echo $(missing $tools $(allneeds)))"
fi
if ! ready host; then
    echo "== cannot test even the host" >&2
    exit 1
fi

if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=Ninja
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
sources=$(git ls-files '*.cpp' '*.h')

if ready format; then
    echo "== format"
    clang-format --dry-run --Werror $sources
fi

tested=()
passed=0
skippedtests=0
for t in "${targets[@]}"; do
    ready "$t" || continue
    echo "== $t"
    cmake --preset "$t" >/dev/null
    cmake --build --preset "$t"
    ctest --preset "$t" | tee build/"$t"/ctest.log
    skips=$(grep -c '(Skipped)$' build/"$t"/ctest.log || true)
    total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' build/"$t"/ctest.log)
    passed=$((passed + total - skips))
    skippedtests=$((skippedtests + skips))
    build/"$t"/run >build/"$t"/output.txt
    tested+=("$t")
done

if ready tidy; then
    echo "== tidy"
    # Each file as a build that compiles it sees it: the host's, or for code
    # only ARM builds have, the first of those that was built. Findings go to
    # standard output; standard error only counts the warnings it suppressed
    # in system headers.
    for f in $(git ls-files '*.cpp'); do
        for db in build/host build/aarch64 build/armhf; do
            if grep -qF "\"file\": \"$PWD/$f\"" "$db"/compile_commands.json 2>/dev/null; then
                printf '%s\n%s\n' "$db" "$f"
                break
            fi
        done
    done | xargs -P "$CMAKE_BUILD_PARALLEL_LEVEL" -n 2 sh -c 'clang-tidy -p "$0" --quiet "$1"' \
        2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2)
fi

# Every target must print the same bytes.
for t in "${tested[@]}"; do
    cmp build/host/output.txt build/"$t"/output.txt
done
echo "== ${tested[*]}: the same $(wc -l <build/host/output.txt) lines from each"
echo "check: $passed passed, 0 failed, $skippedtests skipped"
