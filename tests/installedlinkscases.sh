#!/usr/bin/env bash
# Checks installedlinks.sh itself: it passes the documentation as this build
# installs it, and fails it, saying why, with a figure the README shows left
# out of the install, with the README linking a page that is not installed,
# with a page it links linking a file that is not, and with a README that
# links to no file at all.
# Usage: installedlinkscases.sh BUILD-DIR
set -euo pipefail
here=$(dirname "$0")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$1" --prefix "$work/usr" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
installed=$work/usr/share/doc/bitplanes

bad=0
# expect pass|fail WHAT EDIT [REASON]: installedlinks.sh's verdict on the
# installed documentation after EDIT, a shell command run in a copy of it;
# a failure must say REASON.
expect() {
    local want=$1 what=$2 reason=${4:-} got=pass
    rm -rf "$work/doc"
    cp -r "$installed" "$work/doc"
    (cd "$work/doc" && eval "$3")
    DOC=$work/doc "$here"/installedlinks.sh >/dev/null 2>"$work/why.txt" || got=fail
    if [ "$got" = fail ] && ! grep -qF "$reason" "$work/why.txt"; then
        got="fail, not saying \"$reason\""
    fi
    printf '%-4s %s\n' "$got" "$what"
    [ "$got" = "$want" ] || { echo "  expected $want" >&2; cat "$work/why.txt" >&2; bad=1; }
}

expect pass "as installed" :
expect fail "road.svg not installed" "rm road.svg" "links road.svg, which is not installed"
expect fail "the README linking a page not installed" \
    "echo 'See [the layers](layers.md).' >>README.md" "links layers.md, which is not installed"
expect fail "a page the README links linking a file not installed" \
    "echo 'See [more](more.md).' >>README.md; echo '![A figure](more.svg)' >more.md" \
    "more.md links more.svg, which is not installed"
expect fail "a README that links to no file" \
    "sed -i -E 's/\]\([^)]*\)/]/g' README.md" "links to no file"
exit "$bad"
