# Fills the library's manual page with the README's example, so that the two
# show the same: the code blocks of the README's "Use it in your program",
# from its C program on, each in place of the page's next line
# '.\" README: LANGUAGE', which must name the block's language; every block
# must find its place. Shell lines are shown after a "$ " prompt, and every
# line is escaped for roff.
# Usage: awk -f manexample.awk README.md PAGE.in >PAGE
FNR == NR {
    if (/^## /) { inside = $0 == "## Use it in your program"; next }
    if (!inside) next
    if (/^```/) {
        if (open) { open = 0; next }
        language = substr($0, 4)
        if (language == "c") started = 1
        if (started) { open = 1; blocks++; lang[blocks] = language; lines[blocks] = 0 }
        next
    }
    if (open) text[blocks, ++lines[blocks]] = $0
    next
}
/^\.\\" README: / {
    want = substr($0, 13)
    if (++used > blocks || lang[used] != want) {
        printf "%s:%d: the README's example has no %s block here\n", FILENAME, FNR, want > "/dev/stderr"
        failed = 1
        exit 1
    }
    for (i = 1; i <= lines[used]; i++) {
        line = text[used, i]
        gsub(/\\/, "\\e", line)
        gsub(/-/, "\\-", line)
        if (want == "sh") line = "$ " line
        else if (line ~ /^[.']/) line = "\\&" line
        print line
    }
    next
}
{ print }
END {
    if (!failed && used < blocks) {
        printf "the README's example has %d blocks that the manual page does not show\n", blocks - used > "/dev/stderr"
        exit 1
    }
}
