#!/usr/bin/env bash
# Reads what one ctest run said of its tests: CONSOLE, its standard output,
# and JUNIT, the report it wrote with --output-junit.
#
#   summary  "tests TOTAL FAILED SKIPPED" (TOTAL "no" if ctest ran none),
#            then "skipped NAME: REASON" for each skipped test and "failed
#            NAME (HOW)" for each failed one, HOW as ctest says it (Failed,
#            Timeout, SEGFAULT, Not Run...)
#   output   the output of test NAME as it printed it
#
# The verdicts are ctest's own summary on CONSOLE: its JUnit report files a
# test it could not start (a missing program, a missing required file)
# under "skipped", where ctest says it failed. The report gives each test's
# output, in which a skipped test says why: GoogleTest's line after
# "Skipped", or a script's "SKIPPED: ..." line.
#
# Usage: ctestresults.sh summary CONSOLE JUNIT
#        ctestresults.sh output JUNIT NAME
set -euo pipefail

# The output of test $2 in the JUnit report $1. ctest writes each testcase's
# opening tag on a line of its own, and its output as the text of
# <system-out>, escaped.
output() {
    [ -f "$1" ] || return 0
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

# The names ctest lists under its heading $2 on CONSOLE $1, each with how,
# "NAME (HOW)", where HOW matches $3.
listed() {
    awk -v heading="$2" -v how="$3" '
        /^The following tests / { inside = ($0 == heading); next }
        inside && /^[[:space:]]*$/ { inside = 0 }
        inside && match($0, /^[[:space:]]*[0-9]+ - /) {
            line = substr($0, RLENGTH + 1)
            if (match(line, / \([^()]*\)$/) && substr(line, RSTART + 2, RLENGTH - 3) ~ how) print line
        }' "$1"
}

summary() {
    local console=$1 junit=$2 total fails skipped name reason
    total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$console")
    fails=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$console")
    mapfile -t skipped < <(listed "$console" "The following tests did not run:" '^Skipped$' | sed 's/ (Skipped)$//')
    echo "tests ${total:-no} ${fails:-0} ${#skipped[@]}"
    for name in "${skipped[@]}"; do
        # The reader reads to the end: one that stopped early would kill its
        # writer with SIGPIPE.
        reason=$(output "$junit" "$name" | awk '
            found { next }
            after { print; found = 1 }
            /: Skipped$/ { after = 1 }
            /^SKIPPED: / { sub(/^SKIPPED: /, ""); print; found = 1 }')
        echo "skipped $name: ${reason:-(it printed no reason)}"
    done
    listed "$console" "The following tests FAILED:" . | sed 's/^/failed /'
}

case ${1:-} in
summary) summary "$2" "$3" ;;
output) output "$2" "$3" ;;
*)
    echo "usage: ctestresults.sh summary CONSOLE JUNIT | output JUNIT NAME" >&2
    exit 2
    ;;
esac
