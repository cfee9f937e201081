#!/usr/bin/env bash
# Installs Node.js and npm at the versions tests/node/package-lock.json pins,
# from the npm registry, with whatever npm this machine has, into build/node/
# (bin/ holds node, npm and npx); again only when the lock file changed.
# Where the registry has no Node.js for this processor, the machine's own
# stays. npm reads this machine's npm settings (the registry, a proxy, a CA
# file) when NPM_CONFIG_GLOBALCONFIG names them, as tests/check.sh sets it.
#
# Its last line says what it fetched, from where, or what it uses instead.
#
# Usage: tests/check/node.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
nodedir=build/node
from=$(npm config get registry 2>/dev/null) || true
from=${from:-the npm registry}

fetched=false
if ! cmp -s tests/node/package-lock.json "$nodedir/installed-lock.json" || [ ! -x "$nodedir/bin/node" ]; then
    rm -rf "$nodedir"
    mkdir -p "$nodedir"
    cp tests/node/package.json tests/node/package-lock.json "$nodedir/"
    (cd "$nodedir" && npm ci --no-audit --no-fund)
    fetched=true
    # Linked here by hand: older npm links no command called node.
    mkdir "$nodedir/bin"
    for node in "$nodedir"/node_modules/node-linux-*/bin/node; do
        if [ -x "$node" ]; then
            ln -s "../${node#"$nodedir"/}" "$nodedir/bin/node"
            ln -s ../node_modules/npm/bin/npm-cli.js "$nodedir/bin/npm"
            ln -s ../node_modules/npm/bin/npx-cli.js "$nodedir/bin/npx"
        fi
    done
    cp tests/node/package-lock.json "$nodedir/installed-lock.json"
fi

if [ ! -x "$nodedir/bin/node" ]; then
    echo "the npm registry has no Node.js for $(uname -m): using this machine's, $(command -v node || echo none)"
    exit 0
fi
PATH=$PWD/$nodedir/bin:$PATH
versions="Node.js $(node --version | sed 's/^v//') and npm $(npm --version)"
if $fetched; then
    echo "fetched $versions from $from into $nodedir/, as tests/node pins them"
else
    echo "$versions in $nodedir/, as tests/node pins them, fetched before"
fi
