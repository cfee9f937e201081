#!/usr/bin/env bash
# Runs the explorer's browser tests on the built page in one browser engine,
# or says why it cannot (exit 77): without the page (it needs esbuild, which
# npm ci installs), without the browser, or without the tools npm ci
# installs whole.
# Usage: browser.sh PAGE ENGINE BROWSER NODE PROGRAM-COMMAND...
#   ENGINE: chromium (Debian's chromium) or firefox (Debian's firefox-esr)
set -euo pipefail
page=$1
engine=$2
browser=$3
node=$4
shift 4
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ ! -f "$page" ]; then
    echo "SKIPPED: no page at $page: it is built with esbuild, which npm ci in $root installs" >&2
    exit 77
fi
if ! command -v "$browser" >/dev/null; then
    echo "SKIPPED: no $browser (Debian's ${browser##*/} package) to open the page in" >&2
    exit 77
fi
cd "$root"
# A tree an npm ci that failed left behind would fail every test file alike.
if ! why=$("$node" --input-type=module -e 'await import("puppeteer-core"); await import("axe-core")' 2>&1); then
    echo "SKIPPED: puppeteer-core or axe-core does not load ($(grep -m1 -E '^[A-Za-z]*Error' <<<"$why" || echo "$why" | head -1)): run npm ci in $root" >&2
    exit 77
fi
BITPLANES_EXPLORER=$page BITPLANES_ENGINE=$engine BITPLANES_BROWSER=$(command -v "$browser") \
    BITPLANES_RUN=$(printf '%s\n' "$@") exec "$node" --test explorer/tests/*.test.mjs
