#!/usr/bin/env bash
# Builds and tests bitplanes on every target this machine can reach: the host
# (on its native byte-vector layer, on the portable one, and under the address
# and undefined-behaviour sanitizers), ARMv7-A (armhf) and AArch64 under
# qemu-user, each of host, armhf and AArch64 with GCC and with Clang, and
# WebAssembly with SIMD128 under Node's WASI; runs the quality gates
# (formatting, the page's linter and formatter, clang-tidy, memcheck); and
# checks that every target prints the same bytes. Warnings are errors
# throughout. Run as root, it installs the Debian packages it is missing:
# first what the builds need, then, in the background while they run, what
# only the WebAssembly build and the page's tools need. With npm (Debian's,
# if nothing else), it installs the Node.js that tests/node/package-lock.json
# pins, in the background too. Otherwise it runs what it can and names what
# it could not run.
#
# It prints one line for each target and gate, then what it could not run,
# every skipped test with its reason, every failed test, and last the count
# of tests and of failed steps, whatever happened before. The full output of
# each step is kept under build/logs/, and printed when the step fails; the
# time each step took, in build/logs/times.txt.
#
# Builds, suites and clang-tidy each run CMAKE_BUILD_PARALLEL_LEVEL jobs at a
# time (by default, one for each processor), and each suite runs beside the
# next three builds, or beside the gates after the last; wasm's, the longest,
# beside every build and suite after it. With --stress, every build
# repeats its machine-code and cycle checks many times beside a busy loop for
# each processor (tests/CMakeLists.txt says how many), and the builds under
# emulators prove the library's GFNI methods on their portable instructions
# too; without, those checks run once each, and the GFNI proofs only on this
# machine's own builds.
#
# Usage: tests/check.sh [--stress]
set -Eeuo pipefail
cd "$(dirname "$0")/.."

stress=OFF
for arg in "$@"; do
    case $arg in
    --stress) stress=ON ;;
    *)
        echo "usage: tests/check.sh [--stress]" >&2
        exit 2
        ;;
    esac
done

# What each target and gate needs beyond g++ and cmake: Debian packages, and
# node (Node.js, of any version that has WASI) or node20 (Node.js 20.19 or
# later, which the page's tools need), which come with npm.
declare -A needs=(
    [host]="googletest libbenchmark-dev"
    [portable]="googletest libbenchmark-dev"
    [asan]="googletest"
    [armhf]="googletest g++-arm-linux-gnueabihf qemu-user"
    [aarch64]="googletest g++-aarch64-linux-gnu qemu-user"
    [host-clang]="googletest libbenchmark-dev clang"
    [armhf-clang]="googletest g++-arm-linux-gnueabihf qemu-user clang"
    [aarch64-clang]="googletest g++-aarch64-linux-gnu qemu-user clang"
    [wasm]="googletest clang lld-14 wasi-libc libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 node"
    [format]="clang-format"
    [tidy]="clang-tidy"
    [memcheck]="valgrind"
    [web]="node20"
)
# The presets built and tested, in this order. Every configure preset of
# CMakePresets.json is one of them or of programonly: a preset that is
# neither fails the run, so that a new one cannot go untested unnoticed.
# wasm's suite, the longest (it opens the page in two browsers), runs beside
# all that comes after it; by then what it needs has installed in the
# background.
targets=(host portable asan armhf aarch64 wasm host-clang armhf-clang aarch64-clang)
# Built without tests (it has none), its program's output compared.
programonly=(run)
# Installed when missing, but no target needs them: without ninja the build
# uses make, and without llvm (llvm-mca), librsvg2-bin (rsvg-convert),
# lintian, mandoc, man-db, chromium or firefox-esr the cycle tests, the figure rendering
# test, the package and manual page checks and the explorer's browser test
# say they skipped. dpkg-dev's dpkg-shlibdeps checks the amd64 package's
# Depends when it is there. Without pkgconf, libzstd-dev or zstd, the
# library's consumer and README tests and the compression example skip.
# Without python3-dev the Python package is not built, and without Debian's
# pytest, numpy, numcodecs, Zarr, Dask, pip or setuptools its tests skip.
browsers="chromium firefox-esr"
tools="ninja-build llvm librsvg2-bin lintian mandoc man-db dpkg-dev $browsers"
tools+=" pkgconf libzstd-dev zstd"
tools+=" python3-dev python3-pytest python3-numpy python3-numcodecs python3-zarr python3-dask"
tools+=" python3-pip python3-setuptools"
# The Node.js the page's tools need; tests/node pins the one installed.
nodeleast=20.19

logs=build/logs
mkdir -p "$logs"
printf '%-24s %10s %10s\n' step clock processor >"$logs/times.txt"
started=$SECONDS

stepsrun=0
failedsteps=()
passed=0
failedtests=0
skippedtests=0
notrun=()
# Each skipped or failed test as "name: reason" or "name", in the order met,
# and the targets it was skipped or failed on.
reasons=()
declare -A skippedon=()
failures=()
declare -A failedon=()

# The end of every run, however it ends: what could not run, what was
# skipped, what failed, and the count.
finish() {
    local status=$? line hint
    trap - ERR
    # Work left in the background (Debian's packages, say) is let finish.
    wait || true
    if [ ${#notrun[@]} -gt 0 ]; then
        echo "== not run:"
        printf '   %s\n' "${notrun[@]}"
        hint=$(echo $(packages $(missing $tools $(allneeds)))) || true
        [ -z "$hint" ] || echo "   What they need: apt-get install $hint"
        if [ -n "$(missing node20)" ] && command -v npm >/dev/null; then
            echo "   and Node.js $nodeleast or later, which tests/check.sh installs with npm: see the node step above"
        elif [ -n "$(missing node20)" ]; then
            echo "   (Debian's nodejs and npm bring npm, with which tests/check.sh installs the Node.js tests/node pins)"
        fi
        [ -z "$hint" ] || [ "$(id -u)" -eq 0 ] || echo "   Run as root, tests/check.sh installs the Debian packages itself."
    fi
    if [ ${#reasons[@]} -gt 0 ]; then
        echo "== skipped tests, where, and why:"
        for line in "${reasons[@]}"; do
            echo "   ${line%%: *} on${skippedon[$line]}:"
            echo "      ${line#*: }"
        done
    fi
    if [ ${#failures[@]} -gt 0 ]; then
        echo "== failed tests, and where (their output is above):"
        for line in "${failures[@]}"; do
            echo "   $line on${failedon[$line]}"
        done
    fi
    echo "check: $passed passed, $failedtests failed, $skippedtests skipped"
    local took="$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
    # Ended by something that is no step (a signal, say): it says so.
    if [ ${#failedsteps[@]} -eq 0 ] && [ "$status" -ne 0 ]; then
        failedsteps+=("check.sh:exit-$status")
    fi
    if [ ${#failedsteps[@]} -eq 0 ] && [ "$status" -eq 0 ]; then
        echo "steps: $stepsrun run in $took, none failed"
    else
        echo "steps: $stepsrun run in $took; failed: ${failedsteps[*]} (logs in $logs/)"
    fi
    if [ "$failedtests" -gt 0 ] || [ ${#failedsteps[@]} -gt 0 ] || [ "$status" -ne 0 ]; then
        exit 1
    fi
}
trap finish EXIT
# A command of this script that fails outside a step is a fault of the
# script: named as a failed step, then the run ends with its summary.
stopped() {
    failedsteps+=("check.sh:$1")
    echo "== tests/check.sh stopped at line $1, where this failed: $2"
}
trap 'stopped $LINENO "$BASH_COMMAND"' ERR

# Runs a command with its output in $logs/NAME.log, shown if it fails, and
# the seconds it took, on the clock and of processor time, in times.txt and,
# on the clock, in steptook. It runs in a subshell of its own, whose
# processor time, its own and that of all it ran (in clock ticks, a
# hundredth of a second), /proc gives after the command's name: that is the
# step's alone, though other steps run beside it.
logged() {
    local name=$1 status=0 start=${EPOCHREALTIME/./} usecs ticks
    shift
    stepsrun=$((stepsrun + 1))
    (
        "$@" >"$logs/$name.log" 2>&1 || status=$?
        read -r ticks <"/proc/$BASHPID/stat"
        read -ra ticks <<<"${ticks##*) }"
        echo $((ticks[11] + ticks[12] + ticks[13] + ticks[14])) >"$logs/$name.ticks"
        exit "$status"
    ) || status=$?
    usecs=$((${EPOCHREALTIME/./} - start))
    steptook=$(((usecs + 500000) / 1000000))
    read -r ticks <"$logs/$name.ticks" || ticks=0
    rm -f "$logs/$name.ticks"
    printf '%-24s %6d.%d s %6d.%d s\n' "$name" $((usecs / 1000000)) $((usecs / 100000 % 10)) \
        $((ticks / 100)) $((ticks / 10 % 10)) >>"$logs/times.txt"
    [ "$status" -ne 0 ] || return 0
    echo "== $name failed:"
    cat "$logs/$name.log"
    return 1
}
# The same, for a step whose failure fails the run.
step() {
    logged "$@" || {
        stepfailed "$1"
        return 1
    }
}
# The step NAME failed: it fails the run, and what could not run for it
# says why, in the line of its log that gives a reason, or its last.
declare -A whyfailed=()
stepfailed() {
    failedsteps+=("$1")
    whyfailed[$1]=$({ grep -m1 -E 'reason: |^E: |error: ' "$logs/$1.log" || tail -1 "$logs/$1.log"; } 2>/dev/null |
        sed -E 's/^npm error //')
}
# For a step run in a background job: runs it as logged does, quietly, for
# adopt to count and tell once the job is done; the status and the seconds
# it took go to $logs/NAME.status.
backgrounded() {
    local status=0
    rm -f "$logs/$1.status"
    logged "$@" >/dev/null || status=$?
    echo "$status $steptook" >"$logs/$1.status"
    return "$status"
}
# Counts and tells the step NAME that ran in the background, as logged
# would have; its seconds on the clock go to steptook.
adopt() {
    local name=$1 status=1
    stepsrun=$((stepsrun + 1))
    steptook=0
    read -r status steptook <"$logs/$name.status" || true
    [ "$status" -ne 0 ] || return 0
    echo "== $name failed:"
    cat "$logs/$name.log"
    return 1
}

# The project's files of some kinds, whether git knows them yet or not.
projectfiles() {
    git ls-files --cached --others --exclude-standard "$@" | while read -r f; do
        [ ! -f "$f" ] || echo "$f"
    done
}

nodeversion() { node --version 2>/dev/null | sed 's/^v//'; }
# What of NEEDS is missing here, one a line.
missing() {
    local p
    for p in "$@"; do
        case $p in
        node) command -v node >/dev/null || echo "$p" ;;
        node20)
            if [ "$(printf '%s\n' "$nodeleast" "$(nodeversion)" | sort -V | head -1)" != "$nodeleast" ]; then
                echo "$p"
            fi
            ;;
        *) [ -n "${installed[$p]:-}" ] || echo "$p" ;;
        esac
    done
}
allneeds() { printf '%s\n' "${needs[@]}" | tr ' ' '\n' | sort -u; }
# Which of the Debian packages named above are installed, asked of dpkg in
# one go, and asked again after installing.
declare -A installed=()
lookup() {
    local p status
    installed=()
    while read -r p status; do
        [ "$status" != "install ok installed" ] || installed[$p]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' $tools $(allneeds | grep -vx 'node\|node20') 2>/dev/null || true)
}
lookup
# The Debian packages that give what is missing: Node.js comes through npm.
packages() {
    local p npm=
    for p in "$@"; do
        case $p in
        node | node20) npm="nodejs npm" ;;
        *) echo "$p" ;;
        esac
    done
    if [ -n "$npm" ] && ! command -v npm >/dev/null; then
        echo "$npm"
    fi
}
ready() { [ -z "$(missing ${needs[$1]})" ]; }

# Run as root, it installs what is missing in four goes: first what this
# machine's builds need to configure and build; then, in the background
# while they build, the tools the suites use, which every suite waits for;
# then what only the builds for ARM and by Clang, the cycle tests (llvm) and
# the code's gates need, which they wait for; last, what only the targets
# that need Node.js need (the page's tools, and the WebAssembly build, whose
# suite alone opens the browsers).
nodetargets=()
for t in "${!needs[@]}"; do
    [[ " ${needs[$t]} " != *" node"* ]] || nodetargets+=("$t")
done
late=$({
    for t in "${nodetargets[@]}"; do packages ${needs[$t]}; done | sort -u
    printf '%s\n' $browsers
} | grep -vxF -f <(for t in "${!needs[@]}"; do
    [[ " ${nodetargets[*]} " == *" $t "* ]] || printf '%s\n' ${needs[$t]}
done))
rm -f "$logs/apt-updated"
installpackages() {
    export DEBIAN_FRONTEND=noninteractive
    if [ ! -e "$logs/apt-updated" ]; then
        apt-get update -qq
        : >"$logs/apt-updated"
    fi
    apt-get install -y -qq --no-install-recommends "$@"
}
wanted=$(packages $(missing $tools $(allneeds)))
[ "$(id -u)" -eq 0 ] || wanted=""
early=$(grep -vxF -f <(printf '%s\n' $late) <<<"$wanted" || true)
# What a build of this machine looks for as it configures, beyond its own
# needs: valgrind (memcheck's test), libzstd-dev (the compression example),
# qemu-user (the library on older x86-64 processors) and python3-dev (the
# Python package).
configured="ninja-build valgrind libzstd-dev qemu-user python3-dev"
first=$(grep -xF -f <(printf '%s\n' ${needs[host]} $configured) <<<"$early" || true)
rest=$({
    for t in armhf aarch64 host-clang armhf-clang aarch64-clang format tidy; do
        printf '%s\n' ${needs[$t]}
    done
    echo llvm
} | grep -vxF -f <(printf '%s\n' ${needs[host]} $configured) | grep -xF -f - <(printf '%s\n' $early) || true)
suitetools=$(grep -vxF -f <(printf '%s\n' $first $rest) <<<"$early" || true)
if [ -n "$wanted" ]; then
    echo "== installing: $(echo $wanted)"
fi
if [ -n "$first" ]; then
    step install installpackages $first || true
    lookup
fi

# Node.js and npm at the versions tests/node pins, from the npm registry,
# installed with whatever npm this machine has, under build/node; where the
# registry has no Node.js for this processor, the machine's own. The npm
# installed there reads this machine's npm settings (the registry, a proxy,
# a CA file) too, which it would look for under build/node.
nodedir=build/node
if command -v npm >/dev/null; then
    npmrc=$(npm config get globalconfig 2>/dev/null) || true
    if [ -f "$npmrc" ]; then
        export NPM_CONFIG_GLOBALCONFIG=$npmrc
    fi
fi
installnode() {
    if ! cmp -s tests/node/package-lock.json "$nodedir/installed-lock.json" || [ ! -x "$nodedir/bin/node" ]; then
        rm -rf "$nodedir"
        mkdir -p "$nodedir"
        cp tests/node/package.json tests/node/package-lock.json "$nodedir/"
        # Run as a step, where set -e does not hold: a failed install must
        # fail the step, not pass for a registry with no Node.js for here.
        (cd "$nodedir" && npm ci --no-audit --no-fund) || return
        : >"$nodedir/fetched"
        # Linked here by hand: older npm links no command called node.
        mkdir "$nodedir/bin"
        local node
        for node in "$nodedir"/node_modules/node-linux-*/bin/node; do
            if [ -x "$node" ]; then
                ln -s "../${node#"$nodedir"/}" "$nodedir/bin/node"
                ln -s ../node_modules/npm/bin/npm-cli.js "$nodedir/bin/npm"
                ln -s ../node_modules/npm/bin/npx-cli.js "$nodedir/bin/npx"
            fi
        done
        cp tests/node/package-lock.json "$nodedir/installed-lock.json"
    fi
}
# In the background: the Debian packages the suites use, then those the
# other builds and the gates need; then what only the page's tools, the
# WebAssembly build and the browser test need: the rest of the Debian
# packages, the Node.js tests/node pins, and the page's tools at the
# versions package-lock.json pins. Each part is a step of its own, its
# outcome told by awaitlate.
latework() {
    if [ -n "$suitetools" ]; then
        echo install.tools >>"$logs/late.steps"
        backgrounded install.tools installpackages $suitetools || true
    fi
    : >"$logs/tools.done"
    if [ -n "$rest" ]; then
        echo install.rest >>"$logs/late.steps"
        backgrounded install.rest installpackages $rest || true
    fi
    : >"$logs/rest.done"
    if [ -n "$lastpart" ]; then
        echo install.late >>"$logs/late.steps"
        backgrounded install.late installpackages $lastpart || true
    fi
    if command -v npm >/dev/null; then
        echo node >>"$logs/late.steps"
        if backgrounded node installnode && [ -x "$nodedir/bin/node" ]; then
            PATH=$PWD/$nodedir/bin:$PATH
        fi
    fi
    if [ -z "$(missing node20)" ]; then
        echo npm >>"$logs/late.steps"
        backgrounded npm npm ci --no-audit --no-fund || true
    fi
}
lastpart=$(grep -xF -f <(printf '%s\n' $late) <<<"$wanted" || true)
# The step that installs each of what the targets need, to say why one
# could not run when that step failed.
declare -A installedby=([node]=node [node20]=node)
for p in $first; do installedby[$p]=install; done
for p in $suitetools; do installedby[$p]=install.tools; done
for p in $rest; do installedby[$p]=install.rest; done
for p in $lastpart; do installedby[$p]=install.late; done
: >"$logs/late.steps"
rm -f "$logs/tools.done" "$logs/rest.done"
latework &
latepid=$!
# Waits for a part of the packages installed in the background (tools or
# rest; its step is told with the late ones).
installed() {
    while [ ! -e "$logs/$1.done" ] && kill -0 "$latepid" 2>/dev/null; do
        sleep 1
    done
}
# Waits for the rest of the packages, then notes what cannot run here even
# so.
restdone=false
awaitrest() {
    $restdone && return 0
    restdone=true
    installed rest
    lookup
    cannotrun "${nodefree[@]}"
}
# Waits for the background work, and counts and tells each of its steps as
# if it had run here; then the page's own gates.
awaitlate() {
    local name ok=" " from
    wait "$latepid" || true
    from=$(npm config get registry 2>/dev/null) || true
    # Each step told in its turn, and what the two of npm fetched.
    while read -r name; do
        if adopt "$name"; then ok+="$name "; else stepfailed "$name"; fi
        if [ "$name" = node ] && [ -x "$nodedir/bin/node" ]; then
            PATH=$PWD/$nodedir/bin:$PATH
            if [ -e "$nodedir/fetched" ]; then
                echo "== node: fetched Node.js $(nodeversion) and npm $(npm --version) from ${from:-the npm registry} into $nodedir/, as tests/node pins them"
                rm "$nodedir/fetched"
            else
                echo "== node: Node.js $(nodeversion) and npm $(npm --version) in $nodedir/, as tests/node pins them, fetched before"
            fi
        elif [ "$name" = node ] && [[ $ok == *" node "* ]]; then
            echo "== node: the npm registry has no Node.js for $(uname -m): using this machine's, $(command -v node || echo none)"
        elif [ "$name" = npm ] && [[ $ok == *" npm "* ]]; then
            echo "== npm: fetched the page's tools from ${from:-the npm registry} into node_modules/, as package-lock.json pins them"
        fi
    done <"$logs/late.steps"
    lookup
    if [ -x "$nodedir/bin/node" ]; then
        PATH=$PWD/$nodedir/bin:$PATH
    fi
    cannotrun "${nodetargets[@]}"
    # The web's own gates, on every script and on the page; and the page's
    # browser tests, which need its tools too.
    if ready web && [[ $ok == *" npm "* ]]; then
        scripts=$(projectfiles '*.js' '*.mjs' | wc -l)
        if step eslint npx eslint . && step prettier npx prettier --check .; then
            echo "== web: ESLint's recommended rules find nothing in $scripts scripts, and the page" \
                "and scripts are laid out as Prettier asks"
        fi
    elif ready web; then
        notrun+=("web: ESLint and Prettier need the page's tools in node_modules/, $(notools)")
    fi
    if [[ $ok != *" npm "* ]] && ready wasm; then
        notrun+=("the explorer page and its browser tests, on wasm: they need esbuild, puppeteer-core and axe-core in node_modules/, $(notools)")
    fi
}
# Why the page's tools are not in node_modules/.
notools() {
    if [ -n "${whyfailed[npm]:-}" ]; then
        echo "which the npm step failed to install: ${whyfailed[npm]}"
    else
        echo "which npm installs only with Node.js $nodeleast or later"
    fi
}

# Notes which of TARGETS cannot run here, and why (told at the end).
cannotrun() {
    local t nothere=()
    local need by why
    for t in "$@"; do
        if ! ready "$t"; then
            why=""
            for need in $(missing ${needs[$t]}); do
                by=${installedby[$need]:-}
                if [ -n "$by" ] && [ -n "${whyfailed[$by]:-}" ] && [[ $why != *"the $by step"* ]]; then
                    why+="; the $by step, which installs it, failed: ${whyfailed[$by]}"
                fi
            done
            notrun+=("$t: needs $(missing ${needs[$t]} | sed "s/^node$/Node.js/; s/^node20$/Node.js $nodeleast or later/" |
                paste -sd ' ')$why")
            nothere+=("$t")
        fi
    done
    if [ ${#nothere[@]} -gt 0 ]; then
        echo "== cannot run ${nothere[*]}: see the end"
    fi
}
# Whatever needs Node.js waits for the background work.
nodefree=()
for t in "${targets[@]}" format web tidy memcheck; do
    [[ " ${nodetargets[*]} " == *" $t "* ]] || nodefree+=("$t")
done
if [ "$stress" = ON ]; then
    echo "== stress: every build repeats its machine-code and cycle checks beside a busy loop for each processor"
fi
if ! ready host; then
    failedsteps+=("host")
    echo "== cannot test even the host" >&2
    exit 1
fi

if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=Ninja
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Every configure preset is run here, or the run fails.
presetsknown() {
    local p all
    all=$(cmake --list-presets | sed -nE 's/^ *"([^"]+)".*/\1/p')
    for p in $all; do
        if [[ " ${targets[*]} ${programonly[*]} " != *" $p "* ]]; then
            echo "CMakePresets.json has the preset $p, which tests/check.sh neither tests nor builds:"
            echo "add it to targets (with what it needs in needs), or to programonly"
            return 1
        fi
    done
    echo "$(echo "$all" | wc -w)"
}
if step presets presetsknown; then
    echo "== presets: all $(cat "$logs/presets.log") of CMakePresets.json are run here (one that cannot be is named at the end)"
fi

# The sources, which the gates read.
sources=$(projectfiles '*.cpp' '*.h')

# The output of the test NAME in the JUnit report of a ctest run, as the test
# printed it. Each run writes its own report under $logs/, so that what the
# run says of its tests cannot come from another ctest run on the same build
# (which rewrites the build's Testing/Temporary/).
junitoutput() {
    awk -v name="$2" '
        function text(s) {
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
            gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
            return s
        }
        /^[[:space:]]*<testcase / {
            test = $0; sub(/^[^"]*"/, "", test); sub(/".*/, "", test)
            inside = (text(test) == name); next
        }
        inside && sub(/^.*<system-out>/, "") { out = 1 }
        inside && out {
            last = sub(/<\/system-out>.*$/, "")
            if (!last || $0 != "") print text($0)
            if (last) exit
        }' "$1"
}
# The skipped tests of a ctest run, one "name: reason" line each, the reason
# read from the test's output: GoogleTest's line after "Skipped", or a
# script's "SKIPPED: ..." line.
skipreasons() {
    local console=$1 junit=$2 name reason
    sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$console" | while read -r name; do
        # The reader reads to the end: one that stopped early would kill
        # its writer with SIGPIPE.
        reason=$(junitoutput "$junit" "$name" | awk '
            found { next }
            after { print; found = 1 }
            /: Skipped$/ { after = 1 }
            /^SKIPPED: / { sub(/^SKIPPED: /, ""); print; found = 1 }')
        echo "$name: ${reason:-(it printed no reason)}"
    done
}
# The failed tests of a ctest run, one "name (how)" line each.
failednames() {
    sed -n '/^The following tests FAILED:/,$p' "$1" |
        sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(([^)]*)\)$/\1 (\2)/p'
}

# Each suite runs in the background, as the step TARGET.test, once the
# tools the suites use are installed, while the next targets build: a build
# starts once no more than $beside suites are running, not counting the one
# named in $alongside, which runs beside all after it. awaitsuite counts and
# tells a suite once it is done.
beside=3
alongside=wasm
declare -A suitepids=()
startsuite() {
    local t=$1
    rm -f "$logs/$t.junit.xml" "$logs/$t.test.status"
    {
        installed tools
        backgrounded "$t.test" ctest --preset "$t" --parallel "$CMAKE_BUILD_PARALLEL_LEVEL" \
            --output-junit "$PWD/$logs/$t.junit.xml" || true
    } &
    suitepids[$t]=$!
}
declare -A buildtook=()
awaitsuite() {
    local t=$1 testsok=true console line total fails skips ran summary
    [ -n "${suitepids[$t]:-}" ] || return 0
    wait "${suitepids[$t]}" || true
    unset "suitepids[$t]"
    adopt "$t.test" || testsok=false
    console=$logs/$t.test.log
    total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$console")
    fails=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$console")
    skips=$(grep -c '(Skipped)$' "$console" || true)
    ran=$((${total:-0} - ${fails:-0} - skips))
    passed=$((passed + ran))
    failedtests=$((failedtests + ${fails:-0}))
    skippedtests=$((skippedtests + skips))
    while IFS= read -r line; do
        [ -n "${skippedon[$line]:-}" ] || reasons+=("$line")
        skippedon[$line]+=" $t"
    done < <(skipreasons "$console" "$logs/$t.junit.xml")
    while IFS= read -r line; do
        [ -n "${failedon[$line]:-}" ] || failures+=("$line")
        failedon[$line]+=" $t"
    done < <(failednames "$console")
    # A suite that failed without a failed test (none found, or ctest
    # itself stopped) is a failed step; failed tests are counted as tests.
    if ! $testsok && [ "${fails:-0}" -eq 0 ]; then
        failedsteps+=("$t.test")
    fi
    summary="${total:-no} tests: $ran passed"
    [ "${fails:-0}" -eq 0 ] || summary+=", $fails FAILED"
    [ "$skips" -eq 0 ] || summary+=", $skips skipped"
    echo "== $t: built ($((buildtook[$t])) s); $summary ($steptook s)"
}

declare -A configureargs=()
built=()
latedone=false
# The suites the next build runs beside, oldest first.
running=()
for t in "${targets[@]}"; do
    if ! $latedone && [[ " ${nodetargets[*]} " == *" $t "* ]]; then
        awaitlate
        latedone=true
        # The wasm build runs its programs and the browser test under the
        # Node.js found now, even in a build directory configured before it
        # was there.
        configureargs[wasm]="-DBITPLANES_NODE=$(command -v node || true)"
    fi
    ready "$t" || awaitrest
    ready "$t" || continue
    step "$t.configure" cmake --preset "$t" -DBITPLANES_STRESS="$stress" ${configureargs[$t]:-} || continue
    buildtook[$t]=$steptook
    step "$t.build" cmake --build --preset "$t" || continue
    buildtook[$t]=$((buildtook[$t] + steptook))
    built+=("$t")
    startsuite "$t"
    [ "$t" = "$alongside" ] || running+=("$t")
    # Those done (their status written) are told now, and no longer count.
    for s in "${built[@]}"; do
        [ ! -e "$logs/$s.test.status" ] || awaitsuite "$s"
    done
    live=()
    for s in "${running[@]}"; do
        if [ -n "${suitepids[$s]:-}" ]; then live+=("$s"); fi
    done
    running=("${live[@]}")
    if [ ${#running[@]} -gt "$beside" ]; then
        awaitsuite "${running[0]}"
        running=("${running[@]:1}")
    fi
done

awaitrest
$latedone || awaitlate

if ready format; then
    if step format clang-format --dry-run --Werror $sources; then
        echo "== format: $(echo "$sources" | wc -l) files laid out as .clang-format asks"
    fi
fi

for t in "${programonly[@]}"; do
    if step "$t.configure" cmake --preset "$t" && step "$t.build" cmake --build --preset "$t"; then
        built+=("$t")
        echo "== $t: the program alone built, as the README's command builds it"
    fi
done

# Every target must print the same bytes, the host's.
printed=()
for t in "${built[@]}"; do
    if step "$t.run" build/"$t"/run; then
        cp "$logs/$t.run.log" build/"$t"/output.txt
        printed+=("$t")
    fi
done
if [ ${#printed[@]} -gt 0 ]; then
    same=()
    for t in "${printed[@]}"; do
        if cmp -s build/"${printed[0]}"/output.txt build/"$t"/output.txt; then
            same+=("$t")
        else
            echo "== output: $t prints other bytes than ${printed[0]} (build/$t/output.txt)"
            failedsteps+=("$t.output")
        fi
    done
    echo "== output: ${same[*]} print the same $(wc -l <build/"${printed[0]}"/output.txt) lines"
fi

# clang-tidy reads each file as a build that compiles it sees it: the host's,
# or for code only other builds have, the first of those that was built; and
# the kernel once more as each Clang build compiles it (their flags are
# Clang's), so that every layer's header is read. Any finding fails; so does
# a file of the project that no build compiles, or a header that none of the
# files read, once every target was built; before that, they are named as not
# checked.
everything() { [ ${#built[@]} -eq $((${#targets[@]} + ${#programonly[@]})) ]; }
tidylist() {
    local f db dbs=()
    for db in host aarch64 armhf wasm "${built[@]}"; do
        if [[ " ${built[*]} " == *" $db "* && " ${dbs[*]} " != *" build/$db "* ]]; then
            dbs+=("build/$db")
        fi
    done
    for f in $(projectfiles '*.cpp'); do
        db=none
        for d in "${dbs[@]}"; do
            if grep -qF "\"file\": \"$PWD/$f\"" "$d"/compile_commands.json; then
                db=$d
                break
            fi
        done
        echo "$db $f"
    done
    for db in "${dbs[@]}"; do
        if grep -q '"command": "[^"]*clang++' "$db"/compile_commands.json; then
            echo "$db src/transpose.cpp"
        fi
    done
}
# One file: its findings on standard output, the headers it read (the
# compiler's -H) in OUT.read. GoogleTest's suites (tests/*test.cpp) are read
# without the path analyser, which takes three quarters of their time there
# (22 of 29 s for layertest.cpp); the code they test, the model and the
# helpers they share are analysed.
tidyone() {
    local db=$1 file=$2 out=$3 status=0 checks=()
    [[ $file != tests/*test.cpp ]] || checks=("--checks=-clang-analyzer-*")
    clang-tidy -p "$db" --quiet --extra-arg=-H "${checks[@]}" "$file" >"$out" 2>"$out.err" || status=$?
    sed -nE 's/^\.+ //p' "$out.err" >"$out.read"
    grep -vE '^\.+ /|^[0-9]+ warnings? generated\.$' "$out.err" >>"$out" || true
    cat "$out"
    return "$status"
}
export -f tidyone
tidyall() {
    local work=$logs/tidy f status=0
    rm -rf "$work"
    mkdir -p "$work"
    : >"$work/unread"
    grep -v '^none ' <<<"$tidylist" | awk -v work="$work" '{ print $1, $2, work "/" NR }' |
        xargs -P "$CMAKE_BUILD_PARALLEL_LEVEL" -n 3 bash -c 'tidyone "$@"' tidyone || status=1
    sort -u "$work"/*.read >"$work/read"
    for f in $(projectfiles '*.h'); do
        grep -qxF "$PWD/$f" "$work/read" || echo "$f" >>"$work/unread"
    done
    if [ -s "$work/unread" ] && everything; then
        echo "no file that clang-tidy checks reads $(echo $(cat "$work/unread")): a layer's header is"
        echo "read only as a Clang build for its instruction set compiles the kernel (docs/layers.md)"
        status=1
    fi
    return "$status"
}
if ready tidy; then
    tidylist=$(tidylist | sort -u)
    unchecked=$(sed -n 's/^none //p' <<<"$tidylist")
    checked=$(grep -v '^none ' <<<"$tidylist" || true)
    if [ -n "$unchecked" ] && everything; then
        echo "== tidy: no build compiles $(echo $unchecked), so clang-tidy cannot read it"
        failedsteps+=("tidy.files")
    elif [ -n "$unchecked" ]; then
        notrun+=("tidy of $(echo $unchecked): no build that ran here compiles it")
    fi
    if step tidy tidyall; then
        if [ -s "$logs/tidy/unread" ]; then
            notrun+=("tidy of $(echo $(cat "$logs/tidy/unread")): no build that ran here reads it")
        fi
        headers=$(($(projectfiles '*.h' | wc -l) - $(wc -l <"$logs/tidy/unread")))
        echo "== tidy: no finding in $(awk '{ print $2 }' <<<"$checked" | sort -u | wc -l) files and" \
            "the $headers headers they include ($(grep -c . <<<"$checked") compilations) from the checks in .clang-tidy"
    fi
fi

# The last suites ran beside the gates above; the host's ran memcheck.
for t in "${built[@]}"; do
    awaitsuite "$t"
done

if ready memcheck; then
    if [[ " ${built[*]} " == *" host "* ]]; then
        # The host suite ran it; its verdict, from its output.
        verdict=$(junitoutput "$logs/host.junit.xml" program.memcheck_finds_nothing |
            grep '^exit status [0-9]*; [0-9]* calloc, ' || true)
        if [ -n "$verdict" ]; then
            echo "== memcheck: the program under valgrind: $verdict"
        else
            echo "== memcheck: the host suite's program.memcheck_finds_nothing printed no verdict ($logs/host.junit.xml)"
            failedsteps+=("memcheck")
        fi
    else
        notrun+=("memcheck: runs in the host suite, which did not run")
    fi
fi
