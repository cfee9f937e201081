# Writes out the program a page shows in a C code block whose first line
# names it, "/* NAME: ...", so that the build compiles and the tests run the
# code exactly as a reader copies it; fails if the page has no such block.
# Usage: awk -v name=NAME -f docexample.awk PAGE >NAME
/^```/ {
    if (open) exit
    first = $0 == "```c"
    next
}
first {
    first = 0
    open = index($0, "/* " name ":") == 1
}
open { print }
END {
    if (!open) {
        printf "%s has no C block that begins /* %s:\n", FILENAME, name > "/dev/stderr"
        exit 1
    }
}
