#!/bin/sh
# What the stand-in project's build and tests do on PRESET: pass, as the
# project does, but for the faults STANDIN_FAULT names for PRESET, each as
# FAULT:PRESET, space-separated:
#   build    the build fails
#   test     a test fails
#   bytes    the program prints other bytes than the other presets' programs
#   beside   the last test runs a ctest of its own on the build, as a reader
#            might while the suite runs
#   notests  CTest finds no test (CMakeLists.txt registers none)
#   noverdict  program.memcheck_finds_nothing passes without its verdict line
#   cannotstart  a test more, whose program does not exist (CMakeLists.txt)
# Usage: standin.sh build|TEST PRESET BUILD-DIR
set -eu
what=$1
preset=$2
dir=$3
fault() {
    case " ${STANDIN_FAULT:-} " in
    *" $1:$preset "*) return 0 ;;
    *) return 1 ;;
    esac
}

case $what in
build)
    if fault build; then
        echo "the stand-in's build fails on $preset" >&2
        exit 1
    fi
    bytes="the same bytes"
    if fault bytes; then bytes="other bytes"; fi
    printf '#!/bin/sh\necho "%s"\n' "$bytes" >"$dir/run"
    chmod +x "$dir/run"
    # The one source file, as a compiler would be given it.
    source=$(cd "$(dirname "$0")" && pwd)/src/standin.cpp
    printf '[{"directory": "%s", "command": "c++ -c %s", "file": "%s"}]\n' "$dir" "$source" "$source" \
        >"$dir/compile_commands.json"
    ;;
standin.passes) ;;
standin.fails)
    if fault test; then
        echo "the stand-in's test fails on $preset" >&2
        exit 1
    fi
    ;;
standin.skips)
    echo "SKIPPED: the stand-in has no such tool" >&2
    exit 77
    ;;
standin.gtestskips)
    printf '%s\n' "standin.cpp:1: Skipped" "the stand-in's processor lacks it" "[  SKIPPED ] standin.gtestskips"
    ;;
program.memcheck_finds_nothing)
    if fault noverdict; then
        echo "memcheck ran"
    else
        echo "exit status 0; 1 calloc, of 512 bytes, freed 1 time(s)"
    fi
    ;;
standin.beside)
    if fault beside; then ctest --test-dir "$dir" -R 'standin\.passes' -V >/dev/null; fi
    ;;
esac
