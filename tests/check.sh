#!/usr/bin/env bash
# Builds and tests bitplanes on every target this machine can reach: the host
# (on its native byte-vector layer, on the portable one, and under the address
# and undefined-behaviour sanitizers), ARMv7-A (armhf) and AArch64 under
# qemu-user, each of host, armhf and AArch64 with GCC and with Clang, and
# WebAssembly with SIMD128 under Node's WASI; runs the quality gates
# (formatting, clang-tidy, memcheck); and checks that every target prints the
# same bytes. Warnings are errors throughout. Run as root, it first installs
# the Debian packages it is missing; otherwise it runs what it can and says
# what it skipped.
#
# It prints one line for each target and gate, then every skipped test with
# its reason, then the count. The full output of each step is kept under
# build/logs/, and printed when the step fails.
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
    [wasm]="googletest clang lld-14 wasi-libc libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 command:node"
    [format]="clang-format"
    [tidy]="clang-tidy"
    [memcheck]="valgrind"
    [web]="command:node command:npm"
)
targets=(host portable asan armhf aarch64 host-clang armhf-clang aarch64-clang wasm)
gates=(format web tidy memcheck)
# Installed when missing, but no target needs them: without ninja the build
# uses make, and without llvm (llvm-mca), librsvg2-bin (rsvg-convert),
# lintian, mandoc, man-db or chromium the cycle tests, the figure rendering
# test, the package and manual page checks and the explorer's browser test
# say they skipped. dpkg-dev's dpkg-shlibdeps checks the amd64 package's
# Depends when it is there.
tools="ninja-build llvm librsvg2-bin lintian mandoc man-db dpkg-dev chromium"

# A need is a Debian package, or command:NAME for a command that comes from
# elsewhere (Node.js, which Debian 12 has only in an older version).
missing() {
    local p
    for p in "$@"; do
        if [ "${p#command:}" != "$p" ]; then
            command -v "${p#command:}" >/dev/null || echo "$p"
        else
            dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
                echo "$p"
        fi
    done
}
allneeds() { printf '%s\n' "${needs[@]}" | tr ' ' '\n' | sort -u; }
packages() { printf '%s\n' "$@" | grep -v '^command:' || true; }

wanted=$(packages $(missing $tools $(allneeds)))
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
    echo "== skipping ${skipped[*]}: packages or commands missing. As root, enable everything with:"
    echo "   apt-get install $(echo $(packages $(missing $tools $(allneeds))))"
    for c in $(missing $(allneeds) | sed -n 's/^command://p'); do
        echo "   and install $c"
    done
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
logs=build/logs
mkdir -p "$logs"

failed=()
# Runs a step with its output in $logs/NAME.log, shown if the step fails.
step() {
    local name=$1
    shift
    if "$@" >"$logs/$name.log" 2>&1; then
        return 0
    fi
    cat "$logs/$name.log"
    failed+=("$name")
    return 1
}

if ready format; then
    if step format clang-format --dry-run --Werror $sources; then
        echo "== format: $(echo "$sources" | wc -l) files laid out as .clang-format asks"
    fi
fi

# The page's tools, at the versions package-lock.json pins (the explorer's
# browser test needs them too), then the web's own gates on every script and
# on the page.
if ready web && step npm npm ci --no-audit --no-fund; then
    scripts=$(git ls-files '*.js' '*.mjs' | wc -l)
    if step eslint npx eslint . && step prettier npx prettier --check .; then
        echo "== web: ESLint's recommended rules find nothing in $scripts scripts, and the page" \
            "and scripts are laid out as Prettier asks"
    fi
fi

# The skipped tests of a ctest run, one "name: reason" line each, the reason
# read from the test's output: GoogleTest's line after "Skipped", or a
# script's "SKIPPED: ..." line.
skipreasons() {
    local console=$1 log=$2
    sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$console" | while read -r name; do
        awk -v name="$name" '
            $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
            !inside { next }
            after { print; exit }
            /: Skipped$/ { after = 1; next }
            /^SKIPPED: / { sub(/^SKIPPED: /, ""); print; exit }' "$log" |
            sed "s|^|$name: |"
    done
}

tested=()
passed=0
skippedtests=0
# Each skipped test with its reason, in the order met, and where it was skipped.
reasons=()
declare -A skippedon=()
for t in "${targets[@]}"; do
    ready "$t" || continue
    start=$SECONDS
    step "$t.configure" cmake --preset "$t" || continue
    step "$t.build" cmake --build --preset "$t" || continue
    status=ok
    step "$t.test" ctest --preset "$t" || status=failed
    console=$logs/$t.test.log
    total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$console")
    fails=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$console")
    skips=$(grep -c '(Skipped)$' "$console" || true)
    passed=$((passed + ${total:-0} - ${fails:-0} - skips))
    skippedtests=$((skippedtests + skips))
    while IFS= read -r line; do
        [ -n "${skippedon[$line]:-}" ] || reasons+=("$line")
        skippedon[$line]+=" $t"
    done < <(skipreasons "$console" "build/$t/Testing/Temporary/LastTest.log")
    summary="${total:-no} tests: $((${total:-0} - ${fails:-0} - skips)) passed"
    [ "${fails:-0}" -eq 0 ] || summary+=", $fails FAILED"
    [ "$skips" -eq 0 ] || summary+=", $skips skipped"
    echo "== $t: built; $summary ($((SECONDS - start)) s)"
    [ "$status" = ok ] || continue
    build/"$t"/run >build/"$t"/output.txt
    tested+=("$t")
done

if ready memcheck && [ -f build/host/Testing/Temporary/LastTest.log ]; then
    # The host suite ran it; its verdict, from its output.
    verdict=$(grep -m1 '^exit status [0-9]*; [0-9]* calloc, ' build/host/Testing/Temporary/LastTest.log || true)
    echo "== memcheck: the program under valgrind: ${verdict:-did not run}"
fi

if ready tidy; then
    # Each file as a build that compiles it sees it: the host's, or for code
    # only ARM builds have, the first of those that was built. Any finding
    # fails; the count of warnings it suppressed in system headers is dropped.
    tidyfiles=$(for f in $(git ls-files '*.cpp'); do
        for db in build/host build/aarch64 build/armhf build/wasm; do
            if grep -qF "\"file\": \"$PWD/$f\"" "$db"/compile_commands.json 2>/dev/null; then
                printf '%s\n%s\n' "$db" "$f"
                break
            fi
        done
    done
    # The kernel once more as each other layer's build compiles it, so that
    # every layer's header is read: the Clang builds, whose flags clang-tidy
    # knows.
    for db in build/aarch64-clang build/armhf-clang build/wasm; do
        [ -f "$db/compile_commands.json" ] && printf '%s\n%s\n' "$db" src/transpose.cpp
    done)
    tidyall() {
        printf '%s\n' "$tidyfiles" |
            xargs -P "$CMAKE_BUILD_PARALLEL_LEVEL" -n 2 sh -c 'clang-tidy -p "$0" --quiet "$1"' 2>&1 |
            { grep -vE '^[0-9]+ warnings? generated\.$' || true; }
    }
    if step tidy tidyall; then
        echo "== tidy: no finding in $(($(echo "$tidyfiles" | wc -l) / 2)) files from the checks in .clang-tidy"
    fi
fi

# Every target must print the same bytes.
for t in "${tested[@]}"; do
    if ! cmp -s build/host/output.txt build/"$t"/output.txt; then
        echo "== $t prints other bytes than host"
        failed+=("$t.output")
    fi
done
echo "== output: ${tested[*]} print the same $(wc -l <build/host/output.txt) lines"

if [ ${#reasons[@]} -gt 0 ]; then
    echo "== skipped tests, where, and why:"
    for line in "${reasons[@]}"; do
        echo "   ${line%%: *} on${skippedon[$line]}:"
        echo "      ${line#*: }"
    done
fi
echo "check: $passed passed, ${#failed[@]} failed, $skippedtests skipped"
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (logs in $logs/)" >&2
    exit 1
fi
