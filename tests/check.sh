#!/usr/bin/env bash
# The test command. Builds and tests bitplanes on every target this machine
# can reach: the host (on its native byte-vector layer, on the portable one,
# and under the address and undefined-behaviour sanitizers), ARMv7-A (armhf)
# and AArch64 under qemu-user, each of host, armhf and AArch64 with GCC and
# with Clang, and WebAssembly with SIMD128 under Node's WASI; runs the gates
# (formatting, the page's linter and formatter, clang-tidy, memcheck); and
# checks that every target prints the same bytes. Warnings are errors
# throughout. Run as root, it first installs the Debian packages it is
# missing (tests/check/packages.txt lists them); otherwise it runs what it
# can and names what it could not run.
#
# Its parts, in tests/check/, each says what it does:
#   packages.txt, debian.sh  the Debian packages, and their install
#   node.sh                  the Node.js that tests/node pins
#   installs.sh              those installs, in the background as they can be
#   presets.sh               the runner: each preset configured, built and
#                            its suite run beside the next builds
#   ctestresults.sh          what a ctest run said of its tests
#   gates.sh, tidy.sh        the gates
#   outputs.sh               every target's output compared
#   steps.sh, summary.sh     how a step runs and is logged; what the run
#                            found, told at the end
#
# It prints one line for each target and gate, then what it could not run,
# every skipped test with its reason, every failed test, and last the count
# of tests and of failed steps, whatever happened before. The full output of
# each step is kept under build/logs/, and printed when the step fails; the
# time each step took, in build/logs/times.txt.
#
# Builds, suites and clang-tidy each run CMAKE_BUILD_PARALLEL_LEVEL jobs at a
# time (by default, one for each processor). With --stress, every build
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

# shellcheck source=tests/check/steps.sh
. tests/check/steps.sh
# shellcheck source=tests/check/summary.sh
. tests/check/summary.sh
trap finish EXIT
trap 'stopped "${BASH_SOURCE[0]}" "$LINENO" "$BASH_COMMAND"' ERR
# shellcheck source=tests/check/installs.sh
. tests/check/installs.sh
# shellcheck source=tests/check/presets.sh
. tests/check/presets.sh
# shellcheck source=tests/check/gates.sh
. tests/check/gates.sh
# shellcheck source=tests/check/outputs.sh
. tests/check/outputs.sh

startinstalls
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

if step presets presetsknown; then
    echo "== presets: all $(cat "$logs/presets.log") of CMakePresets.json are run here (one that cannot be is named at the end)"
fi
# The sources, which the gates read.
projectsources=$(tests/check/projectfiles.sh '*.cpp' '*.h')
mapfile -t sources <<<"$projectsources"

runpresets
formatgate
buildprogramonly
compareoutputs
tidygate
# The last suites ran beside the gates above; the host's ran memcheck.
awaitsuites
memcheckgate
