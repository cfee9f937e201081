# shellcheck shell=bash disable=SC2034,SC2154 # the parts share variables: shellcheck -x tests/check.sh reads them together
# Sourced by tests/check.sh, after presets.sh: every target built must print
# the same bytes. Each program runs as the step TARGET.run (build/TARGET/run
# starts it, through qemu-user or Node where it must), its output kept in
# build/TARGET/output.txt and compared with the first's; a target that
# prints other bytes fails as the step TARGET.output.

compareoutputs() {
    local t printed=() same=()
    for t in "${built[@]}"; do
        if step "$t.run" build/"$t"/run; then
            cp "$logs/$t.run.log" build/"$t"/output.txt
            printed+=("$t")
        fi
    done
    [ ${#printed[@]} -gt 0 ] || return 0
    for t in "${printed[@]}"; do
        if cmp -s build/"${printed[0]}"/output.txt build/"$t"/output.txt; then
            same+=("$t")
        else
            echo "== output: $t prints other bytes than ${printed[0]} (build/$t/output.txt)"
            failedsteps+=("$t.output")
        fi
    done
    echo "== output: ${same[*]} print the same $(wc -l <build/"${printed[0]}"/output.txt) lines"
}
