# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh, after steps.sh and summary.sh: installs what the
# run needs as the runner comes to need it. Run as root, the Debian packages
# of tests/check/packages.txt that are missing, a stage at a time
# (tests/check/debian.sh): the first as the step "install", before anything
# builds; then in the background the others (install.tools, install.rest,
# install.late), the Node.js that tests/node pins (the step "node",
# tests/check/node.sh) and the page's tools that package-lock.json pins
# (the step "npm"), with npm, as root or not.
#
#   startinstalls      installs the first stage and starts the rest
#   awaitstage STAGE   waits until the packages of STAGE (tools or rest) are
#                      installed, or could not be
#   awaitlate          waits for all of it, and tells each of its steps
#   lookup             asks what each target and gate lacks here: at the
#                      start and after each install
#   ready NAME         whether target or gate NAME has all it needs here
#   stageof[NAME]      when NAME's packages install; names, every NAME
#   cannotrun NAME...  notes, for the end, which of NAME cannot run, and why
#   notools            why the page's tools are not in node_modules/

nodedir=build/node
nodeleast=$(tests/check/debian.sh nodeleast)
# The step that installs each Debian package, to say why a target could
# not run when that step failed.
declare -A installedby=([node]=node [node20]=node)

declare -A lacks=() stageof=()
names=()
lookup() {
    local said stage name rest
    said=$(tests/check/debian.sh lacks)
    lacks=()
    stageof=()
    names=()
    while read -r stage name rest; do
        names+=("$name")
        stageof[$name]=$stage
        lacks[$name]=$rest
    done <<<"$said"
}
ready() { [ -n "${stageof[$1]:-}" ] && [ -z "${lacks[$1]}" ]; }
# The targets and gates whose packages install at one of STAGES.
namesat() {
    local name
    for name in "${names[@]}"; do
        if [[ " $* " == *" ${stageof[$name]} "* ]]; then echo "$name"; fi
    done
}

# npm, the machine's and the one tests/node pins, reads this machine's npm
# settings (the registry, a proxy, a CA file), which the pinned one would
# look for under build/node.
if command -v npm >/dev/null; then
    npmrc=$(npm config get globalconfig 2>/dev/null) || true
    if [ -f "$npmrc" ]; then
        export NPM_CONFIG_GLOBALCONFIG=$npmrc
    fi
fi

startinstalls() {
    local stage p planned=()
    rm -f "$logs/apt-updated" "$logs/tools.done" "$logs/rest.done"
    : >"$logs/late.steps"
    [ "$(id -u)" -ne 0 ] || mapfile -t planned < <(tests/check/debian.sh plan)
    declare -gA stageplanned=()
    for p in "${planned[@]}"; do
        stage=${p%% *}
        case $stage in
        first) installedby[${p#* }]=install ;;
        *) installedby[${p#* }]=install.$stage ;;
        esac
        stageplanned[$stage]=1
    done
    if [ ${#planned[@]} -gt 0 ]; then
        echo "== installing: $(printf '%s\n' "${planned[@]}" | cut -d' ' -f2 | paste -sd ' ')"
    fi
    if [ -n "${stageplanned[first]:-}" ]; then
        step install tests/check/debian.sh install first || true
    fi
    lookup
    latework &
    latepid=$!
}

# In the background, each part a step of its own, told by awaitlate.
latework() {
    local stage
    for stage in tools rest late; do
        if [ -n "${stageplanned[$stage]:-}" ]; then
            echo "install.$stage" >>"$logs/late.steps"
            backgrounded "install.$stage" tests/check/debian.sh install "$stage" || true
        fi
        : >"$logs/$stage.done"
    done
    if command -v npm >/dev/null; then
        echo node >>"$logs/late.steps"
        if backgrounded node tests/check/node.sh && [ -x "$nodedir/bin/node" ]; then
            PATH=$PWD/$nodedir/bin:$PATH
        fi
    fi
    lookup
    if ready web; then
        echo npm >>"$logs/late.steps"
        backgrounded npm npm ci --no-audit --no-fund || true
    fi
}

awaitstage() {
    while [ ! -e "$logs/$1.done" ] && kill -0 "$latepid" 2>/dev/null; do
        sleep 1
    done
}

# Each background step told in its turn, as if it had run here; node's and
# npm's, what they fetched. Then the targets that need Node.js that cannot
# run.
npmok=false
awaitlate() {
    local name from
    wait "$latepid" || true
    from=$(npm config get registry 2>/dev/null) || true
    while read -r name; do
        if adopt "$name"; then
            case $name in
            node) echo "== node: $(tail -1 "$logs/node.log")" ;;
            npm)
                npmok=true
                echo "== npm: fetched the page's tools from ${from:-the npm registry} into node_modules/, as package-lock.json pins them"
                ;;
            esac
        else
            stepfailed "$name"
        fi
    done <"$logs/late.steps"
    if [ -x "$nodedir/bin/node" ]; then
        PATH=$PWD/$nodedir/bin:$PATH
    fi
    lookup
}

# Why the install step NAME failed, if it did: told already, or done in the
# background and not told yet.
installfailed() {
    local status=0
    if [ -n "${whyfailed[$1]:-}" ]; then
        echo "${whyfailed[$1]}"
    elif read -r status _ 2>/dev/null <"$logs/$1.status" && [ "$status" -ne 0 ]; then
        stepwhy "$1"
    fi
}

cannotrun() {
    local t need by why nothere=() needs
    for t in "$@"; do
        read -ra needs <<<"${lacks[$t]:-}"
        [ ${#needs[@]} -gt 0 ] || continue
        why=""
        for need in "${needs[@]}"; do
            by=${installedby[$need]:-}
            if [ -n "$by" ] && [ -n "$(installfailed "$by")" ] && [[ $why != *"the $by step"* ]]; then
                why+="; the $by step, which installs it, failed: $(installfailed "$by")"
            fi
        done
        notrun+=("$t: needs $(printf '%s\n' "${needs[@]}" | sed "s/^node$/Node.js/; s/^node20$/Node.js $nodeleast or later/" |
            paste -sd ' ')$why")
        nothere+=("$t")
    done
    if [ ${#nothere[@]} -gt 0 ]; then
        echo "== cannot run ${nothere[*]}: see the end"
    fi
}

notools() {
    if [ -n "${whyfailed[npm]:-}" ]; then
        echo "which the npm step failed to install: ${whyfailed[npm]}"
    else
        echo "which npm installs only with Node.js $nodeleast or later"
    fi
}
