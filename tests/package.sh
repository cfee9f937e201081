#!/usr/bin/env bash
# Builds this build's Debian packages with cpack, twice, which must give the
# same bytes (or takes DEB as given), and checks the program's, bitplanes:
# its name, Architecture and Depends; that it holds exactly the program, the
# manual page and the documentation; that lintian finds no error in it; and,
# unpacked with dpkg-deb, that its program is the build's own, stripped, for
# the package's architecture, and prints what the build's program prints, 624
# lines, that its manual page is clean, and that every gzipped file in it is
# as gzip -n makes it, with no file name or time in its header. Depends must
# be what the program needs: each library it names, at the least version
# that has every symbol version it uses; where Debian's dpkg-shlibdeps can
# read the program (a package for this machine), its answer too.
#
# Exits 77 (skipped) when dpkg-deb or lintian is missing.
#
# Usage: package.sh BUILD-DIR DEB-ARCH PROGRAM STRIP READELF [EMULATOR...]
#        DEB=FILE package.sh ...   (checks FILE instead of building one)
set -euo pipefail
build=$1
arch=$2
program=$3
strip=$4
readelf=$5
shift 5
emulator=("$@")
here=$(dirname "$0")

for tool in dpkg-deb lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: no $tool (Debian's dpkg and lintian) to check the package with" >&2
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fault() {
    echo "$*" >&2
    bad=1
}

deb=${DEB:-}
if [ -z "$deb" ]; then
    # The second a second later, so that anything dated by the clock differs.
    for out in out again; do
        [ "$out" = out ] || sleep 1
        cpack --config "$build/CPackConfig.cmake" -B "$work/$out" >"$work/cpack.log" 2>&1 ||
            { cat "$work/cpack.log" >&2; exit 1; }
    done
    deb=$(ls "$work"/out/bitplanes_*.deb)
    for made in "$work"/out/*.deb; do
        cmp -s "$made" "$work/again/$(basename "$made")" ||
            fault "two packages made from the same tree differ: $(cmp "$made" "$work/again/$(basename "$made")" 2>&1)"
    done
fi
version=$(dpkg-deb -f "$deb" Version)
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Package) $version $(dpkg-deb -f "$deb" Architecture)"
[ "$(basename "$deb")" = "bitplanes_${version}_${arch}.deb" ] ||
    fault "the package is named $(basename "$deb"), not bitplanes_${version}_${arch}.deb"
[ "$(dpkg-deb -f "$deb" Package)" = bitplanes ] || fault "the package is not named bitplanes"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
    fault "Architecture is $(dpkg-deb -f "$deb" Architecture), not $arch"

# Exactly these files.
expected="usr/bin/bitplanes
usr/share/doc/bitplanes/README.md
usr/share/doc/bitplanes/changelog.gz
usr/share/doc/bitplanes/copyright
usr/share/doc/bitplanes/planes.svg
usr/share/doc/bitplanes/road.svg
usr/share/man/man1/bitplanes.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
[ "$files" = "$expected" ] || fault "the package holds
$files
where it should hold
$expected"

dpkg-deb -x "$deb" "$work/root"
packaged=$work/root/usr/bin/bitplanes

# Every gzipped file (magic 1f 8b): no name (flag 8) and a zero time (bytes
# 4 to 7) in its header, so that the same content gives the same bytes.
gzipped=0
while IFS= read -r -d '' f; do
    read -ra header <<<"$(od -An -tu1 -N8 "$f")"
    [ "${header[0]:-}" = 31 ] && [ "${header[1]:-}" = 139 ] || continue
    gzipped=$((gzipped + 1))
    [ $((header[3] & 8)) -eq 0 ] || fault "${f#"$work/root/"} holds a file name in its gzip header"
    [ $((header[4] | header[5] | header[6] | header[7])) -eq 0 ] ||
        fault "${f#"$work/root/"} holds a time in its gzip header"
done < <(find "$work/root" -type f -print0)
echo "$gzipped gzipped files, their headers read for a name or a time"

# The program: for the package's architecture, the build's own, stripped.
declare -A machine=([amd64]="Advanced Micro Devices X86-64" [armhf]=ARM [arm64]=AArch64)
found=$("$readelf" -h "$packaged" | sed -nE 's/^ *Machine: *//p')
[ "$found" = "${machine[$arch]:-}" ] || fault "the program is for $found, not $arch"
cp "$program" "$work/stripped"
"$strip" "$work/stripped"
cmp -s "$work/stripped" "$packaged" || fault "the program is not the build's, stripped"

# Depends: what the program needs, as read off it here.
needs=$("$readelf" --dynamic --version-info --wide "$packaged" | awk '
    /\(NEEDED\)/ { lib = $NF; gsub(/[][]/, "", lib); order[++n] = lib }
    /File: / { file = $0; sub(/.*File: /, "", file); sub(/ .*/, "", file) }
    /Name: GLIBC_/ { v = $0; sub(/.*Name: GLIBC_/, "", v); sub(/ .*/, "", v); versions[file] = versions[file] " " v }
    END { for (i = 1; i <= n; i++) print order[i] versions[order[i]] }')
want=""
while read -r lib versions; do
    [ "$lib" = libc.so.6 ] || { fault "the program needs $lib, which this check knows no package for"; continue; }
    least=$(printf '%s\n' $versions | sort -V | tail -1)
    want+="${want:+, }libc6${least:+ (>= $least)}"
done <<<"$needs"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: ${depends:-none}; the program needs: $want"
[ -n "$depends" ] && [ "$depends" = "$want" ] || fault "Depends is \"$depends\", where the program needs \"$want\""
if command -v dpkg-shlibdeps >/dev/null && [ "$(dpkg --print-architecture)" = "$arch" ]; then
    mkdir -p "$work/shlibs/debian"
    printf 'Source: bitplanes\n\nPackage: bitplanes\nArchitecture: any\n' >"$work/shlibs/debian/control"
    debian=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$packaged" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    echo "dpkg-shlibdeps: $debian"
    [ "$debian" = "$depends" ] || fault "dpkg-shlibdeps says \"$debian\", the package \"$depends\""
fi

# What it prints.
"${emulator[@]}" "$program" >"$work/build.txt"
"${emulator[@]}" "$packaged" >"$work/packaged.txt"
lines=$(wc -l <"$work/packaged.txt")
echo "the packaged program prints $lines lines"
[ "$lines" -eq 624 ] && cmp -s "$work/build.txt" "$work/packaged.txt" ||
    fault "the packaged program does not print the build's 624 lines"

"$here"/manpage.sh "$work/root/usr/share/man/man1/bitplanes.1.gz" "$packaged" "${emulator[@]}" ||
    fault "the manual page is not clean, or its examples are not what the packaged program prints"

# Errors fail; what else lintian says is shown.
status=0
lintian --fail-on error --display-level '>=pedantic' "$deb" >"$work/lintian.txt" 2>&1 || status=$?
echo "lintian: $(grep -cv '^running with root privileges' "$work/lintian.txt") tags"
grep -v '^running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fault "lintian finds an error in the package"

exit "$bad"
