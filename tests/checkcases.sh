#!/usr/bin/env bash
# Runs tests/check.sh, with its parts in tests/check/, on a stand-in for the
# project (tests/checkcases/), with real CMake and CTest and stand-ins for
# the other tools it drives, and checks its verdict: its exit status, its
# count of tests, the failed steps it names, and that it ends with that count
# and those steps whatever happened before. A skipped test is counted as
# skipped, not passed, and listed with its reason; a ctest run on a build
# beside its suite changes nothing of what the run says (the memcheck
# verdict, those reasons). A failed test fails the run, and so does a test
# that ctest cannot start; so does each of these, named as a failed step: a
# build that fails, a suite in which CTest finds no test (it fails with no
# failed test), a target that prints other bytes, a configure preset that
# the script neither tests nor builds, a target without its line in
# tests/check/packages.txt, the host suite's memcheck without its verdict,
# and an error in the script itself. A Debian package missing keeps what
# needs it from running, said with the package and why. npm is given this
# machine's npm settings, and when the page's tools fail to install, the step
# is named once with its reason, and what needs them is said not to run, and
# why.
# Usage: checkcases.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/project
mkdir -p "$tree/tests/node" "$tree/src" "$work/bin"
cp -R "$here/check.sh" "$here/check" "$tree/tests/"
cp "$here/node/package.json" "$here/node/package-lock.json" "$tree/tests/node/"
cp "$here/checkcases/CMakeLists.txt" "$here/checkcases/standin.sh" "$tree/"
cmake -DIN="$here/../CMakePresets.json" -DOUT="$tree/CMakePresets.json" -P "$here/checkcases/presets.cmake"
: >"$tree/src/standin.cpp"
printf '/build/\n' >"$tree/.gitignore"
git -C "$tree" init -q

# The tools check.sh drives but CMake and CTest: every Debian package
# installed, a Node.js new enough, and gates that find nothing. git works,
# but where STANDIN_FAULT names it, so that the script fails outside a step.
realgit=$(command -v git)
fake() {
    printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# A package that STANDIN_FAULT names as lacks:PACKAGE is not installed.
# shellcheck disable=SC2016 # the stand-in's own code, expanded as it runs
fake dpkg-query 'for p; do
    case " ${STANDIN_FAULT:-} " in *" lacks:$p "*) echo "$p unknown ok not-installed"; continue ;; esac
    case $p in -*) ;; *) echo "$p install ok installed" ;; esac
done'
fake apt-get 'echo "apt-get is not for the cases" >&2; exit 1'
# shellcheck disable=SC2016 # the same
fake node '[ "$1" != --version ] || echo v99.0.0'
# npm has settings of its own, which every npm ci must be given; where
# STANDIN_FAULT names it, the page's npm ci cannot reach the registry.
: >"$work/npmrc"
fake npm "case \$1 in
--version) echo 99.0.0 ;;
config) [ \"\$3\" = registry ] && echo https://registry.example/ || echo '$work/npmrc' ;;
ci)
    echo \"\${NPM_CONFIG_GLOBALCONFIG:-none}\" >>'$work/npmci'
    case \" \${STANDIN_FAULT:-} \$PWD\" in
    *' npm '*/build/node) ;;
    *' npm '*)
        echo 'npm error code SELF_SIGNED_CERT_IN_CHAIN'
        echo 'npm error request to https://registry.example/zod failed, reason: self-signed certificate in certificate chain'
        exit 1
        ;;
    esac
    ;;
esac"
fake npx :
fake clang-format :
fake clang-tidy :
fake git "case \" \${STANDIN_FAULT:-} \" in *' git '*) exit 1 ;; esac; exec \"$realgit\" \"\$@\""

# The suites that run when every build does, and what they count: each has
# four tests that pass and two that skip.
suites=$(cd "$tree" && cmake --list-presets=test | sed -nE 's/^ *"([^"]+)".*/\1/p' | sort | paste -sd ' ')
count=$(wc -w <<<"$suites")
counted() { echo "check: $((4 * $1 - $2)) passed, $2 failed, $((2 * $1)) skipped"; }

# Runs check.sh with STANDIN_FAULT=FAULTS; what is wrong with the run is
# gathered in $why by the checks below, and said by verdict.
run() {
    why=""
    status=0
    : >"$work/npmci"
    STANDIN_FAULT=$1 PATH=$work/bin:$PATH "$tree/tests/check.sh" >"$work/out" 2>&1 || status=$?
}
exits() { [ "$status" = "$1" ] || why+="  exit status $status, not $1"$'\n'; }
# The last two lines: COUNT, and the steps, naming FAILED (a pattern, of the
# names sorted) as the failed ones.
ends() {
    local failed
    failed=$(tail -1 "$work/out" | sed -nE 's/^steps: .*; failed: (.*) \(logs in .*\)$/\1/p' |
        tr ' ' '\n' | sort | paste -sd ' ')
    [ "$(tail -2 "$work/out" | head -1)" = "$1" ] || why+="  not ending with \"$1\""$'\n'
    # shellcheck disable=SC2053 # a pattern
    [[ $failed == $2 ]] && tail -1 "$work/out" | grep -q '^steps: ' ||
        why+="  not ending with the steps, \"$2\" failed (\"$failed\" did)"$'\n'
}
# It says it stopped only where the script itself failed.
unstopped() {
    ! grep -q '^== tests/check.sh stopped' "$work/out" || why+="  said it stopped"$'\n'
}
says() {
    local line
    for line in "$@"; do
        grep -qxF -- "$line" "$work/out" || why+="  no line \"$line\""$'\n'
    done
}
# TEST is said skipped on every suite, with REASON.
skippedeverywhere() {
    local on
    on=$(sed -nE "s/^   $1 on (.*):\$/\1/p" "$work/out" | tr ' ' '\n' | sort | paste -sd ' ')
    [ "$on" = "$suites" ] || why+="  $1 said skipped on \"$on\", not on \"$suites\""$'\n'
    [ "$(grep -A1 "^   $1 on " "$work/out" | sed -n 2p)" = "      $2" ] ||
        why+="  $1 not said skipped because \"$2\""$'\n'
}
bad=0
verdict() {
    printf '%-4s %s\n' "$([ -z "$why" ] && echo pass || echo fail)" "$1"
    if [ -n "$why" ]; then
        printf '%s' "$why" >&2
        cat "$work/out" >&2
        bad=1
    fi
}

run beside:host
exits 0
ends "$(counted "$count" 0)" ""
says "== memcheck: the program under valgrind: exit status 0; 1 calloc, of 512 bytes, freed 1 time(s)"
skippedeverywhere standin.skips "the stand-in has no such tool"
skippedeverywhere standin.gtestskips "the stand-in's processor lacks it"
unstopped
says "== npm: fetched the page's tools from https://registry.example/ into node_modules/, as package-lock.json pins them"
[ "$(sort -u "$work/npmci")" = "$work/npmrc" ] ||
    why+="  npm ci was not given this machine's npm settings: $(sort -u "$work/npmci" | paste -sd ' ')"$'\n'
verdict "every target passes, with skips, and a ctest beside the host suite"

# The page's tools do not install: the step is named once, with its reason,
# and what needs the tools is said not to run, and why.
run npm
exits 1
ends "$(counted "$count" 0)" "npm"
unstopped
tools="which the npm step failed to install: request to https://registry.example/zod failed, reason: self-signed certificate in certificate chain"
says "   web: ESLint and Prettier need the page's tools in node_modules/, $tools" \
    "   the explorer page and its browser tests, on wasm: they need esbuild, puppeteer-core and axe-core in node_modules/, $tools"
[ "$(grep -c '^== npm failed:$' "$work/out")" -eq 1 ] || why+="  the npm step not named once as failed"$'\n'
verdict "the page's tools fail to install"

# wasm's suite runs beside the builds after it, and is counted all the same.
# A test that ctest cannot start fails, though ctest's JUnit report files it
# as skipped.
run "test:aarch64 test:wasm cannotstart:armhf"
exits 1
ends "check: $((4 * count - 2)) passed, 3 failed, $((2 * count)) skipped" ""
says "   standin.fails (Failed) on aarch64 wasm" "   standin.cannotstart (Not Run) on armhf"
unstopped
verdict "a test fails, in a suite that ends before the next and in one that runs alongside; a test cannot start"

# A Debian package missing: what needs it does not run, and the run says
# what and why. As root, the step that installs it fails (apt-get here
# installs nothing); without root, it names the apt-get line that brings it.
run "build:armhf notests:portable bytes:wasm lacks:g++-aarch64-linux-gnu"
failed="armhf.build portable.test wasm.output"
needs="   aarch64: needs g++-aarch64-linux-gnu"
if [ "$(id -u)" -eq 0 ]; then
    ends "$(counted $((count - 4)) 0)" "armhf.build install.rest portable.test wasm.output"
    says "== installing: g++-aarch64-linux-gnu" \
        "$needs; the install.rest step, which installs it, failed: apt-get is not for the cases"
else
    ends "$(counted $((count - 4)) 0)" "$failed"
    says "$needs" "   What they need: apt-get install g++-aarch64-linux-gnu" \
        "   Run as root, tests/check.sh installs the Debian packages itself."
fi
exits 1
says "== cannot run aarch64 aarch64-clang: see the end"
unstopped
verdict "a build fails, a suite has no test, a target prints other bytes, a Debian package is missing"

run noverdict:host
exits 1
ends "$(counted "$count" 0)" "memcheck"
says "== memcheck: the host suite's program.memcheck_finds_nothing printed no verdict (build/logs/host.junit.xml)"
unstopped
verdict "the memcheck test passes without its verdict"

# A configure preset in neither of the script's lists, and a target without
# its line in the list of packages, which does not run.
presets=$tree/CMakePresets.json
packages=$tree/tests/check/packages.txt
cp "$presets" "$work/presets.json"
cp "$packages" "$work/packages.txt"
cmake -DIN="$here/../CMakePresets.json" -DOUT="$presets" -DSTRAY=stray -P "$here/checkcases/presets.cmake"
sed -i '/ aarch64-clang /d' "$packages"
run ""
exits 1
ends "$(counted $((count - 1)) 0)" "presets"
says "CMakePresets.json has the preset stray, which tests/check.sh neither tests nor builds:" \
    "tests/check/packages.txt has no line for aarch64-clang"
unstopped
verdict "a configure preset that the script neither tests nor builds, a target without its packages"
cp "$work/presets.json" "$presets"
cp "$work/packages.txt" "$packages"

run git
exits 1
ends "check: 0 passed, 0 failed, 0 skipped" 'tests/check.sh:+([0-9])'
verdict "the script fails outside a step"
exit "$bad"
