# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh: how it runs a step, a command whose output is
# kept in $logs/NAME.log and told in full if it fails, once, and whose time,
# on the clock and of processor time, goes to $logs/times.txt.
#
#   step NAME CMD...         runs CMD as the step NAME; its failure fails
#                            the run (failedsteps), and whyfailed[NAME] keeps
#                            a line of its log that says why
#   logged NAME CMD...       the same, its failure left to the caller
#   backgrounded NAME CMD... the same, quietly, in a background job; adopt
#                            NAME tells it, and counts it, once it is done
#
# Each sets steptook, the step's seconds on the clock. stepsrun counts the
# steps.

logs=build/logs
stepsrun=0
failedsteps=()
declare -A whyfailed=()
mkdir -p "$logs"
printf '%-24s %10s %10s\n' step clock processor >"$logs/times.txt"

# The step runs in a subshell of its own, whose processor time, its own and
# that of all it ran (in clock ticks, a hundredth of a second), /proc gives
# after the command's name: that is the step's alone, though other steps run
# beside it.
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

step() {
    logged "$@" || {
        stepfailed "$1"
        return 1
    }
}

# The step NAME failed: it fails the run, and what could not run for it
# says why, in the line of its log that gives a reason, or its last.
stepfailed() {
    failedsteps+=("$1")
    whyfailed[$1]=$(stepwhy "$1")
}
stepwhy() {
    { grep -m1 -E 'reason: |^E: |error: ' "$logs/$1.log" || tail -1 "$logs/$1.log"; } 2>/dev/null |
        sed -E 's/^npm error //'
}

# Its status and seconds go to $logs/NAME.status, for adopt.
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
