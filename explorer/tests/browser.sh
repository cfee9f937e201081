#!/usr/bin/env bash
# Runs the explorer's browser tests on the built page, or says why it cannot
# (exit 77): without Chromium, or without the tools npm ci installs.
# Usage: browser.sh PAGE CHROMIUM NODE PROGRAM-COMMAND...
set -euo pipefail
page=$1
chromium=$2
node=$3
shift 3
root=$(cd "$(dirname "$0")/../.." && pwd)

if ! command -v "$chromium" >/dev/null; then
    echo "SKIPPED: no Chromium (Debian's chromium package) to open the page in" >&2
    exit 77
fi
if [ ! -d "$root/node_modules/playwright-core" ] || [ ! -d "$root/node_modules/axe-core" ]; then
    echo "SKIPPED: no Playwright or axe-core: run npm ci in $root" >&2
    exit 77
fi
cd "$root"
BITPLANES_EXPLORER=$page BITPLANES_CHROMIUM=$(command -v "$chromium") \
    BITPLANES_RUN=$(printf '%s\n' "$@") exec "$node" --test explorer/tests/*.test.mjs
