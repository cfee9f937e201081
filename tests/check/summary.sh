# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh: what the run found, gathered as it goes, and
# the end of every run, however it ends: what could not run, each skipped
# test with its reason and where, each failed test and where, and last two
# lines, the count of tests and the steps, naming those that failed. Exits
# with 1 if a test or a step failed.
#
#   counted TARGET FILE   adds a suite's tests, as tests/check/ctestresults.sh
#                         summary says them in FILE, to the count
#   notrun+=(LINE)        something that could not run here, and why

passed=0
failedtests=0
skippedtests=0
notrun=()
# Each skipped or failed test as "name: reason" or "name (how)", in the
# order met, and the targets it was skipped or failed on.
reasons=()
declare -A skippedon=()
failures=()
declare -A failedon=()
started=$SECONDS

# Sets said (the count of tests, or "no"), total, fails and skips to what
# FILE says of TARGET's suite.
counted() {
    local t=$1 file=$2 what line
    read -r what said fails skips <"$file"
    total=${said/#no/0}
    passed=$((passed + total - fails - skips))
    failedtests=$((failedtests + fails))
    skippedtests=$((skippedtests + skips))
    while read -r what line; do
        if [ "$what" = skipped ]; then
            [ -n "${skippedon[$line]:-}" ] || reasons+=("$line")
            skippedon[$line]+=" $t"
        elif [ "$what" = failed ]; then
            [ -n "${failedon[$line]:-}" ] || failures+=("$line")
            failedon[$line]+=" $t"
        fi
    done < <(tail -n +2 "$file")
}

finish() {
    local status=$? line hint
    trap - ERR
    # Work left in the background (Debian's packages, say) is let finish.
    wait || true
    if [ ${#notrun[@]} -gt 0 ]; then
        echo "== not run:"
        printf '   %s\n' "${notrun[@]}"
        hint=$(tests/check/debian.sh plan | awk '{ print $2 }' | paste -sd ' ') || true
        [ -z "$hint" ] || echo "   What they need: apt-get install $hint"
        if tests/check/debian.sh missing web | grep -qx node20; then
            if command -v npm >/dev/null; then
                echo "   and Node.js $nodeleast or later, which tests/check.sh installs with npm: see the node step above"
            else
                echo "   (Debian's nodejs and npm bring npm, with which tests/check.sh installs the Node.js tests/node pins)"
            fi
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

# A command that fails outside a step is a fault of the test command itself:
# named as a failed step, by its file and line, then the run ends with its
# summary.
stopped() {
    local file=${1#"$PWD"/}
    failedsteps+=("$file:$2")
    echo "== tests/check.sh stopped at $file line $2, where this failed: $3"
}
