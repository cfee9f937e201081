#!/usr/bin/env bash
# The project's files matching the git pathspecs PATTERN..., whether git
# knows them yet or not (but for those .gitignore leaves out), one a line.
# The gates read them, so that a new file is checked before its commit.
#
# Usage: tests/check/projectfiles.sh PATTERN...
set -euo pipefail
cd "$(dirname "$0")/../.."
git ls-files --cached --others --exclude-standard "$@" | while read -r f; do
    [ ! -f "$f" ] || echo "$f"
done
