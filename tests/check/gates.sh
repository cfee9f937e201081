# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh, after presets.sh: the gates, each run where it
# has what it needs (ready) and told on one line, or named as not run.
#
#   formatgate    clang-format: every C++ file laid out as .clang-format asks
#   webgates      ESLint's recommended rules and Prettier on the page and
#                 every script; they need the page's tools, which the npm
#                 step installs, as do the explorer's page and browser tests
#   tidygate      clang-tidy, as tests/check/tidy.sh runs it
#   memcheckgate  the program under valgrind's memcheck: the host suite runs
#                 it (program.memcheck_finds_nothing); here its verdict is
#                 read from that test's output, and its absence fails
#
# Each reads the project's files whether git knows them yet or not
# (tests/check/projectfiles.sh).

formatgate() {
    ready format || return 0
    if step format clang-format --dry-run --Werror "${sources[@]}"; then
        echo "== format: ${#sources[@]} files laid out as .clang-format asks"
    fi
}

webgates() {
    local scripts
    if ready web && $npmok; then
        scripts=$(tests/check/projectfiles.sh '*.js' '*.mjs' | wc -l)
        if step eslint npx eslint . && step prettier npx prettier --check .; then
            echo "== web: ESLint's recommended rules find nothing in $scripts scripts, and the page" \
                "and scripts are laid out as Prettier asks"
        fi
    elif ready web; then
        notrun+=("web: ESLint and Prettier need the page's tools in node_modules/, $(notools)")
    fi
    if ! $npmok && ready wasm; then
        notrun+=("the explorer page and its browser tests, on wasm: they need esbuild, puppeteer-core and axe-core in node_modules/, $(notools)")
    fi
}

# Each file is read as the host's build sees it, or for code only other
# builds have, the first of those; a file or header left unread fails only
# once every target was built.
tidygate() {
    local db dbs=() everything=() line
    ready tidy || return 0
    for db in host aarch64 armhf wasm "${built[@]}"; do
        if [[ " ${built[*]} " == *" $db "* && " ${dbs[*]} " != *" build/$db "* ]]; then
            dbs+=("build/$db")
        fi
    done
    if [ ${#built[@]} -eq $((${#targets[@]} + ${#programonly[@]})) ]; then
        everything=(--everything)
    fi
    if step tidy tests/check/tidy.sh "${everything[@]}" "${dbs[@]}"; then
        echo "== tidy: $(tail -1 "$logs/tidy.log")"
    fi
    if [ -f "$logs/tidy/notchecked" ]; then
        while IFS= read -r line; do
            notrun+=("$line")
        done <"$logs/tidy/notchecked"
    fi
}

memcheckgate() {
    local verdict
    ready memcheck || return 0
    if [[ " ${built[*]} " != *" host "* ]]; then
        notrun+=("memcheck: runs in the host suite, which did not run")
        return 0
    fi
    verdict=$(tests/check/ctestresults.sh output "$logs/host.junit.xml" program.memcheck_finds_nothing |
        grep '^exit status [0-9]*; [0-9]* calloc, ' || true)
    if [ -n "$verdict" ]; then
        echo "== memcheck: the program under valgrind: $verdict"
    else
        echo "== memcheck: the host suite's program.memcheck_finds_nothing printed no verdict ($logs/host.junit.xml)"
        failedsteps+=("memcheck")
    fi
}
