# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh, after installs.sh: the runner, which configures,
# builds and tests each preset in turn.
#
# A suite runs in the background, as the step TARGET.test, once the tools
# the suites use are installed, while the next targets build: a build starts
# once no more than $beside suites run, not counting wasm's, the longest (it
# opens the page in two browsers), which runs beside all that comes after
# it. A target waits for the stage of tests/check/packages.txt that installs
# its packages; those of the last stage wait for all the background work,
# after which the page's own gates run (webgates, tests/check/gates.sh).
#
#   presetsknown   the step "presets": every configure preset of
#                  CMakePresets.json is one of targets or programonly, and
#                  each target has its line in tests/check/packages.txt, so
#                  that a new preset cannot go untested unnoticed
#   runpresets     configures and builds each target and starts its suite
#   buildprogramonly  builds those of programonly
#   awaitsuites    waits for the suites still running, and tells each
#   built          the targets built, in order

# The presets built and tested, in this order.
targets=(host portable asan armhf aarch64 wasm host-clang armhf-clang aarch64-clang)
# Built without tests (it has none), its program's output compared.
programonly=(run)
beside=3
alongside=wasm

presetsknown() {
    local p all status=0
    all=$(cmake --list-presets | sed -nE 's/^ *"([^"]+)".*/\1/p')
    for p in $all; do
        if [[ " ${targets[*]} ${programonly[*]} " != *" $p "* ]]; then
            echo "CMakePresets.json has the preset $p, which tests/check.sh neither tests nor builds:"
            echo "add it to targets in tests/check/presets.sh (with what it needs in tests/check/packages.txt), or to programonly"
            status=1
        fi
    done
    for p in "${targets[@]}"; do
        if [ -z "${stageof[$p]:-}" ]; then
            echo "tests/check/packages.txt has no line for $p"
            status=1
        fi
    done
    [ "$status" -eq 0 ] || return 1
    wc -w <<<"$all"
}

declare -A suitepids=() buildtook=() configureargs=()
startsuite() {
    local t=$1
    rm -f "$logs/$t.junit.xml" "$logs/$t.test.status"
    {
        awaitstage tools
        backgrounded "$t.test" ctest --preset "$t" --parallel "$CMAKE_BUILD_PARALLEL_LEVEL" \
            --output-junit "$PWD/$logs/$t.junit.xml" || true
    } &
    suitepids[$t]=$!
}

# Counts and tells TARGET's suite once it is done. Each run writes its own
# JUnit report under $logs/, so that what it says of its tests cannot come
# from another ctest run on the same build (which rewrites the build's
# Testing/Temporary/).
awaitsuite() {
    local t=$1 testsok=true summary
    [ -n "${suitepids[$t]:-}" ] || return 0
    wait "${suitepids[$t]}" || true
    unset "suitepids[$t]"
    adopt "$t.test" || testsok=false
    tests/check/ctestresults.sh summary "$logs/$t.test.log" "$logs/$t.junit.xml" >"$logs/$t.results"
    counted "$t" "$logs/$t.results"
    # A suite that failed without a failed test (none found, or ctest
    # itself stopped) is a failed step; failed tests are counted as tests.
    if ! $testsok && [ "$fails" -eq 0 ]; then
        failedsteps+=("$t.test")
    fi
    summary="$said tests: $((total - fails - skips)) passed"
    [ "$fails" -eq 0 ] || summary+=", $fails FAILED"
    [ "$skips" -eq 0 ] || summary+=", $skips skipped"
    echo "== $t: built ($((buildtook[$t])) s); $summary ($steptook s)"
}

built=()
# What cannot run is told once its stage has installed what it could.
restdone=false
awaitrest() {
    $restdone && return 0
    restdone=true
    awaitstage rest
    lookup
    mapfile -t early < <(namesat first tools rest)
    cannotrun "${early[@]}"
}
latedone=false
awaitnode() {
    $latedone && return 0
    latedone=true
    awaitlate
    mapfile -t late < <(namesat late)
    cannotrun "${late[@]}"
    webgates
    # The wasm build runs its programs and the browser test under the
    # Node.js found now, even in a build directory configured before it was.
    configureargs[wasm]="-DBITPLANES_NODE=$(command -v node || true)"
}

runpresets() {
    local t s running=() live
    for t in "${targets[@]}"; do
        if [ "${stageof[$t]:-}" = late ]; then
            awaitnode
        fi
        ready "$t" || awaitrest
        ready "$t" || continue
        # shellcheck disable=SC2086 # no argument, or one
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
    awaitnode
}

awaitsuites() {
    local t
    for t in "${built[@]}"; do
        awaitsuite "$t"
    done
}

# Those of programonly, built without tests as the README's Run it builds them.
buildprogramonly() {
    local t
    for t in "${programonly[@]}"; do
        if step "$t.configure" cmake --preset "$t" && step "$t.build" cmake --build --preset "$t"; then
            built+=("$t")
            echo "== $t: the program and the library built without tests, as the README's command builds them"
        fi
    done
}
