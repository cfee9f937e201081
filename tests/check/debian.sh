#!/usr/bin/env bash
# The Debian packages of tests/check/packages.txt: which are missing here,
# and, run as root, their install, a stage at a time.
#
#   all            every package the list names, for apt-get install (node
#                  and node20 as nodejs and npm)
#   names [STAGE..] the targets and gates the list has a line for (whose
#                  packages install at STAGE)
#   stage NAME     when the packages of target or gate NAME install
#   lacks          for each target and gate, "STAGE NAME LACKS...": when its
#                  packages install, and what it lacks here (as missing)
#   missing NAME.. what the targets or gates NAME lack here, one a line:
#                  Debian packages, node, node20; with no NAME, what every
#                  line lacks. A NAME the list has no line for is an error.
#   plan           what an install would bring, one "STAGE PACKAGE" line
#                  each, each package at the first stage that names it
#   nodeleast      the least Node.js version node20 stands for
#   install STAGE  installs with apt-get what STAGE's packages lack; the
#                  archive's index is fetched once a run, before the first
#                  install (build/logs/apt-updated says it was)
#
# Usage: debian.sh all|plan|lacks|nodeleast | names [STAGE...] | stage NAME | missing [NAME...] | install STAGE
set -euo pipefail
cd "$(dirname "$0")/../.."
list=tests/check/packages.txt
# The Node.js the page's tools need; tests/node pins the one installed.
nodeleast=20.19

# The list's lines, in its order: stage, name, packages.
stages=()
names=()
packages=()
while read -r stage name rest; do
    [[ -z $stage || $stage == \#* ]] && continue
    case $stage in
    first | tools | rest | late) ;;
    *)
        echo "$list: $name installs at $stage, not first, tools, rest or late" >&2
        exit 2
        ;;
    esac
    stages+=("$stage")
    names+=("$name")
    packages+=("$rest")
done <"$list"

# The index of NAME's line, or an error.
line() {
    local i
    for i in "${!names[@]}"; do
        if [ "${names[$i]}" = "$1" ]; then
            echo "$i"
            return 0
        fi
    done
    echo "tests/check/packages.txt has no line for $1" >&2
    return 2
}

# Of the Debian packages NAMES, those not installed, asked of dpkg in one go.
notinstalled() {
    [ $# -gt 0 ] || return 0
    local -A installed=()
    local p status
    while read -r p status; do
        [ "$status" != "install ok installed" ] || installed[$p]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true)
    for p in "$@"; do
        [ -n "${installed[$p]:-}" ] || echo "$p"
    done
}

nodeversion() { node --version 2>/dev/null | sed 's/^v//' || true; }
# Of NEEDS (packages, node, node20), those missing here, one a line.
lacking() {
    local p debs=()
    for p in "$@"; do
        case $p in
        node) command -v node >/dev/null || echo node ;;
        node20)
            if [ "$(printf '%s\n' "$nodeleast" "$(nodeversion)" | sort -V | head -1)" != "$nodeleast" ]; then
                echo node20
            fi
            ;;
        *) debs+=("$p") ;;
        esac
    done
    notinstalled "${debs[@]}"
}

# The packages of the lines I..., node and node20 as they are.
needsof() {
    local i
    for i in "$@"; do
        # shellcheck disable=SC2086 # a list of words
        printf '%s\n' ${packages[$i]}
    done
}

# The Debian packages that bring NEEDS: Node.js comes with npm, which
# brings the Node.js tests/node pins.
debianfor() {
    local p npm=()
    for p in "$@"; do
        case $p in
        node | node20) npm=(nodejs npm) ;;
        *) echo "$p" ;;
        esac
    done
    if [ ${#npm[@]} -gt 0 ] && ! command -v npm >/dev/null; then
        printf '%s\n' "${npm[@]}"
    fi
}

plan() {
    local stage i p lacks
    local -A lacked=() seen=()
    mapfile -t lacks < <(needsof "${!names[@]}" | sort -u)
    for p in $(lacking "${lacks[@]}"); do lacked[$p]=1; done
    for stage in first tools rest late; do
        for i in "${!names[@]}"; do
            [ "${stages[$i]}" = "$stage" ] || continue
            mapfile -t lacks < <(needsof "$i" | while read -r p; do [ -z "${lacked[$p]:-}" ] || echo "$p"; done)
            for p in $(debianfor "${lacks[@]}"); do
                [ -n "${seen[$p]:-}" ] || echo "$stage $p"
                seen[$p]=1
            done
        done
    done
}

case ${1:-} in
all)
    # npm too, whatever this machine has.
    needsof "${!names[@]}" | sed 's/^node\(20\)\{0,1\}$/nodejs\nnpm/' | sort -u
    ;;
names)
    shift
    for i in "${!names[@]}"; do
        [[ ${names[$i]} != \(* ]] || continue
        if [[ $# -eq 0 || " $* " == *" ${stages[$i]} "* ]]; then echo "${names[$i]}"; fi
    done
    ;;
stage)
    i=$(line "$2")
    echo "${stages[$i]}"
    ;;
missing)
    shift
    lines=()
    if [ $# -eq 0 ]; then
        lines=("${!names[@]}")
    fi
    for name in "$@"; do
        lines+=("$(line "$name")")
    done
    mapfile -t needs < <(needsof "${lines[@]}" | sort -u)
    lacking "${needs[@]}"
    ;;
plan) plan ;;
lacks)
    mapfile -t needs < <(needsof "${!names[@]}" | sort -u)
    declare -A lacked=()
    for p in $(lacking "${needs[@]}"); do lacked[$p]=1; done
    for i in "${!names[@]}"; do
        [[ ${names[$i]} != \(* ]] || continue
        line=("${stages[$i]}" "${names[$i]}")
        for p in $(needsof "$i"); do
            [ -z "${lacked[$p]:-}" ] || line+=("$p")
        done
        echo "${line[*]}"
    done
    ;;
nodeleast) echo "$nodeleast" ;;
install)
    mapfile -t wanted < <(plan | awk -v stage="$2" '$1 == stage { print $2 }')
    [ ${#wanted[@]} -gt 0 ] || exit 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "only root installs Debian packages: apt-get install ${wanted[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if [ ! -e build/logs/apt-updated ]; then
        apt-get update -qq
        mkdir -p build/logs
        : >build/logs/apt-updated
    fi
    apt-get install -y -qq --no-install-recommends "${wanted[@]}"
    ;;
*)
    sed -n 's/^# Usage: /usage: /p' "$0" >&2
    exit 2
    ;;
esac
