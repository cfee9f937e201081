#!/usr/bin/env bash
# Builds this build's Debian packages with cpack (package.sh makes them twice
# to see they come out the same), and checks the library's two (or takes the
# packages in DEBS as given):
#   libbitplanes1, named for the library's SONAME: exactly the shared
#     library, the build's own, stripped, for the package's architecture, in
#     Debian's multiarch directory, and its SONAME link; Depends read off it
#     (dpkg-shlibdeps' answer, where it can read it); a symbols file that
#     lists exactly the symbols the library exports and names
#     libbitplanes-dev as the package a build depends on for them, a shlibs
#     file and the trigger that rebuilds the library cache; and what a
#     program built against it gets as its Depends from dpkg-shlibdeps;
#   libbitplanes-dev: exactly the header as in the source, the link
#     libbitplanes.so, the build's static library, the CMake package, whose
#     version file takes a request for the header's major version and
#     refuses the majors either side, a bitplanes.pc for /usr at the
#     header's version, the manual page, linked under each call's name,
#     which must be clean, and docs/library.md as its README with the page
#     it links; Depends on libbitplanes1 of its version.
# Both: the copyright file and changelog Debian asks for, gzipped files
# without a name or a time in their header, Source: bitplanes,
# Multi-Arch: same, the version of the program's package, and no error or
# warning from lintian.
#
# Exits 77 (skipped) when dpkg-deb, dpkg-architecture or lintian is missing.
#
# Usage: librarypackage.sh BUILD-DIR DEB-ARCH LIBRARY STATIC-LIBRARY STRIP READELF [CC]
#        DEBS=DIR librarypackage.sh ...   (checks the packages in DIR)
#        LINTIAN=off librarypackage.sh ... (all but lintian's verdict)
#   CC, a C compiler for the package's architecture, builds the program
#   whose Depends dpkg-shlibdeps reads, on a package for this machine.
set -euo pipefail
build=$1
arch=$2
library=$(realpath "$3")
static=$(realpath "$4")
strip=$5
readelf=$6
cc=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)

for tool in dpkg-deb dpkg-architecture lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: no $tool (Debian's dpkg, dpkg-dev and lintian) to check the packages with" >&2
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

debs=${DEBS:-}
if [ -z "$debs" ]; then
    debs=$work/out
    cpack --config "$build/CPackConfig.cmake" -B "$debs" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; exit 1; }
fi
version=$(dpkg-deb -f "$debs"/bitplanes_*.deb Version)
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
libdir=usr/lib/$multiarch
soname=$("$readelf" -d "$library" | sed -nE 's/.*\(SONAME\).*\[(.*)\]$/\1/p')
# Debian's name for the package of libNAME.so.N: libNAMEN.
runtime=$(sed -E 's/\.so\.([0-9]+)$/\1/' <<<"$soname")
[[ "$soname" =~ ^libbitplanes\.so\.[0-9]+$ ]] || fault "the library's SONAME is \"$soname\""
# The calls bitplanes.h declares, and its version, MAJOR.MINOR.PATCH.
calls=$(sed -nE 's/^BITPLANES_API .*[ *](bitplanes_[a-z_]+)\(.*/\1/p' "$source/lib/include/bitplanes.h" | sort)
headerversion=$(sed -nE 's/^#define BITPLANES_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+)$/\2/p' \
    "$source/lib/include/bitplanes.h" | paste -sd .)

# check PACKAGE SECTION FILES...: the package's fields and exactly its files
# (directories aside), then unpacks it into $work/PACKAGE.
check() {
    local package=$1 section=$2 deb files expected field
    shift 2
    deb=$debs/${package}_${version}_$arch.deb
    if [ ! -f "$deb" ]; then
        fault "cpack made no $(basename "$deb")"
        return 1
    fi
    echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Package Section Source | paste -sd ' ')"
    for field in "Package=$package" "Architecture=$arch" "Version=$version" "Section=$section" \
        Source=bitplanes Multi-Arch=same; do
        [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "${field#*=}" ] ||
            fault "$package: ${field%%=*} is \"$(dpkg-deb -f "$deb" "${field%%=*}")\", not \"${field#*=}\""
    done
    checked+=("$deb")
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
    expected=$(printf '%s\n' "$@" usr/share/doc/"$package"/{changelog.gz,copyright} | sort)
    if [ "$files" != "$expected" ]; then
        fault "$package holds
$files
where it should hold
$expected"
        return 1
    fi
    dpkg-deb -x "$deb" "$work/$package"
    dpkg-deb -e "$deb" "$work/$package/DEBIAN"
}
checked=()

# The shared library's package.
if check "$runtime" libs "$libdir/$soname" "$libdir/${library##*/}"; then
    root=$work/$runtime
    packaged=$root/$libdir/${library##*/}
    [ "$(readlink "$root/$libdir/$soname")" = "${library##*/}" ] ||
        fault "$runtime: $soname does not link to ${library##*/}"
    declare -A machine=([amd64]="Advanced Micro Devices X86-64" [armhf]=ARM [arm64]=AArch64)
    found=$("$readelf" -h "$packaged" | sed -nE 's/^ *Machine: *//p')
    [ "$found" = "${machine[$arch]:-}" ] || fault "$runtime: the library is for $found, not $arch"
    cp "$library" "$work/stripped"
    "$strip" "$work/stripped"
    cmp -s "$work/stripped" "$packaged" || fault "$runtime: the library is not the build's, stripped"

    # What it exports, as the symbols file must list it: every defined global
    # symbol of its dynamic table, unversioned.
    exported=$("$readelf" --dyn-syms --wide "$packaged" |
        awk '$5 ~ /^(GLOBAL|WEAK)$/ && $6 == "DEFAULT" && $7 != "UND" { print $8 "@Base" }' | sort)
    symbols=$root/DEBIAN/symbols
    if [ ! -f "$symbols" ]; then
        fault "$runtime has no symbols file"
    else
        [ "$(head -1 "$symbols")" = "$soname $runtime #MINVER#" ] ||
            fault "$runtime: the symbols file starts \"$(head -1 "$symbols")\", not \"$soname $runtime #MINVER#\""
        # So that dpkg-shlibdeps gives a package built against the library
        # at least the version of libbitplanes-dev it was built with.
        grep -qxF '* Build-Depends-Package: libbitplanes-dev' "$symbols" ||
            fault "$runtime: its symbols file has no line \"* Build-Depends-Package: libbitplanes-dev\""
        listed=$(sed -nE 's/^ ([^ ]+) .*/\1/p' "$symbols" | sort)
        [ "$listed" = "$exported" ] || fault "$runtime: its symbols file lists
$listed
where the library exports
$exported"
        newest=$(sed -nE 's/^ [^ ]+ ([^ ]+)$/\1/p' "$symbols" | sort -V | tail -1)
        dpkg --compare-versions "$newest" le "$version" ||
            fault "$runtime: its symbols file names version $newest, after the package's $version"
        [ "$(cat "$root/DEBIAN/shlibs" 2>/dev/null)" = "libbitplanes ${soname##*.so.} $runtime (>= $newest)" ] ||
            fault "$runtime: its shlibs file is not \"libbitplanes ${soname##*.so.} $runtime (>= $newest)\""
    fi
    grep -qx 'activate-noawait ldconfig' "$root/DEBIAN/triggers" 2>/dev/null ||
        fault "$runtime has no trigger to rebuild the library cache"
    echo "symbols: $(grep -c . <<<"$exported") exported, as listed; calls declared: $(echo $calls)"
    [ "$exported" = "$(sed 's/$/@Base/' <<<"$calls")" ] ||
        fault "$runtime: the library exports other symbols than the calls bitplanes.h declares"

    depends=$(dpkg-deb -f "$debs/${runtime}_${version}_$arch.deb" Depends)
    echo "Depends: ${depends:-none}"
    [[ "$depends" == "libc6 (>= "*")" ]] || fault "$runtime: Depends is \"$depends\", not the C library at a version"
    if command -v dpkg-shlibdeps >/dev/null && [ "$(dpkg --print-architecture)" = "$arch" ]; then
        # dpkg-shlibdeps reads the library, then a program that links it: the
        # symbols file must give that program this package at its version.
        mkdir -p "$work/shlibs/debian/$runtime"
        printf 'Source: bitplanes\n\nPackage: %s\nArchitecture: any\n' "$runtime" >"$work/shlibs/debian/control"
        cp -a "$root/usr" "$root/DEBIAN" "$work/shlibs/debian/$runtime/"
        debian=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$packaged" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
        echo "dpkg-shlibdeps: $debian"
        [ "$debian" = "$depends" ] || fault "dpkg-shlibdeps says \"$debian\", the package \"$depends\""
        if [ -n "$cc" ]; then
            "$cc" -o "$work/shlibs/roundtrip" "$source/tests/consumer/roundtrip.c" -I"$source/lib/include" \
                "$work/shlibs/debian/$runtime/$libdir/$soname"
            dependant=$(cd "$work/shlibs" && dpkg-shlibdeps -O roundtrip 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
            # The newest version among the calls the program imports.
            imported=$("$readelf" --dyn-syms -W "$work/shlibs/roundtrip" |
                awk '$7 == "UND" && $8 ~ /^bitplanes_/ { print $8 }' | sort -u)
            needed=$(awk 'NR == FNR { called[$1] = 1; next } ($1 in called) { print $2 }' \
                <(sed 's/@.*//' <<<"$imported") <(sed -nE 's/^ ([^@ ]+)@[^ ]+ ([^ ]+)$/\1 \2/p' "$symbols") |
                sort -V | tail -1)
            echo "a program that links it, calling $(echo $imported): $dependant"
            [[ ", $dependant, " == *", $runtime (>= $needed), "* ]] ||
                fault "a program that links $soname gets \"$dependant\" from dpkg-shlibdeps, not $runtime (>= $needed)"
        fi
    fi
fi

# The development package.
man=usr/share/man/man3
if check libbitplanes-dev libdevel usr/include/bitplanes.h "$libdir"/{libbitplanes.so,libbitplanes.a} \
    "$libdir/pkgconfig/bitplanes.pc" \
    "$libdir"/cmake/bitplanes/bitplanes{Config,ConfigVersion,Targets,Targets-release}.cmake \
    "$man/bitplanes.3.gz" $(sed "s|.*|$man/&.3.gz|" <<<"$calls") \
    usr/share/doc/libbitplanes-dev/{README.md,methods.md}; then
    root=$work/libbitplanes-dev
    [ "$(dpkg-deb -f "$debs/libbitplanes-dev_${version}_$arch.deb" Depends)" = "$runtime (= $version)" ] ||
        fault "libbitplanes-dev: Depends is not \"$runtime (= $version)\""
    [ "$(readlink "$root/$libdir/libbitplanes.so")" = "$soname" ] ||
        fault "libbitplanes-dev: libbitplanes.so does not link to $soname"
    cmp -s "$source/lib/include/bitplanes.h" "$root/usr/include/bitplanes.h" ||
        fault "libbitplanes-dev: bitplanes.h is not the source's"
    cmp -s "$static" "$root/$libdir/libbitplanes.a" ||
        fault "libbitplanes-dev: libbitplanes.a is not the build's"
    for f in "$root/$man"/bitplanes_*.3.gz; do
        [ "$(readlink "$f")" = bitplanes.3.gz ] || fault "libbitplanes-dev: ${f##*/} does not link to bitplanes.3.gz"
    done
    grep -qx 'prefix=/usr' "$root/$libdir/pkgconfig/bitplanes.pc" &&
        grep -qxF "libdir=\${prefix}/lib/$multiarch" "$root/$libdir/pkgconfig/bitplanes.pc" ||
        fault "libbitplanes-dev: bitplanes.pc does not name /usr and lib/$multiarch"
    pcversion=$(sed -n 's/^Version: //p' "$root/$libdir/pkgconfig/bitplanes.pc")
    [ "$pcversion" = "$headerversion" ] ||
        fault "libbitplanes-dev: bitplanes.pc says version \"$pcversion\", the header $headerversion"
    # What the version file answers find_package(bitplanes REQUEST): TRUE
    # where it takes the package.
    cat >"$work/request.cmake" <<'END'
string(REGEX MATCHALL "[0-9]+" parts "${PACKAGE_FIND_VERSION}")
list(LENGTH parts PACKAGE_FIND_VERSION_COUNT)
list(APPEND parts 0 0 0 0)
foreach(part MAJOR MINOR PATCH TWEAK)
  list(POP_FRONT parts PACKAGE_FIND_VERSION_${part})
endforeach()
include(${VERSIONFILE})
message("${PACKAGE_VERSION_COMPATIBLE}")
END
    answer() {
        cmake -DVERSIONFILE="$root/$libdir/cmake/bitplanes/bitplanesConfigVersion.cmake" \
            -DPACKAGE_FIND_VERSION="$1" -P "$work/request.cmake" 2>&1
    }
    major=${headerversion%%.*}
    for request in "$major" "$headerversion" "$((major - 1))" "$((major + 1))"; do
        want=FALSE
        [ "${request%%.*}" != "$major" ] || want=TRUE
        said=$(answer "$request")
        [ "$said" = "$want" ] ||
            fault "libbitplanes-dev: the CMake package's version file says \"$said\" to a request for $request, where version $headerversion should say $want"
    done
    echo "bitplanes.pc: version $pcversion; the CMake package's version file: $(for request in \
        "$major" "$headerversion" "$((major - 1))" "$((major + 1))"; do
        printf '%s %s, ' "$request" "$(answer "$request")"
    done | sed 's/, $//')"
    "$here"/manpage.sh "$root/$man/bitplanes.3.gz" >/dev/null ||
        fault "libbitplanes-dev: the manual page is not clean"
    cmp -s "$source/docs/library.md" "$root/usr/share/doc/libbitplanes-dev/README.md" ||
        fault "libbitplanes-dev: its README.md is not docs/library.md"
    DOC=$root/usr/share/doc/libbitplanes-dev "$here"/installedlinks.sh >/dev/null ||
        fault "libbitplanes-dev: its README.md links a file the package does not hold"
fi

# Gzipped files: no name (flag 8) and a zero time (bytes 4 to 7) in their
# header, so that the same content gives the same bytes.
for f in "$work"/{"$runtime",libbitplanes-dev}/usr/share/{doc/*/changelog.gz,man/man3/bitplanes.3.gz}; do
    [ -f "$f" ] || continue
    read -r _ _ _ flags t0 t1 t2 t3 <<<"$(od -An -tu1 -N8 "$f")"
    [ $((flags & 8)) -eq 0 ] && [ $((t0 | t1 | t2 | t3)) -eq 0 ] ||
        fault "${f#"$work/"} holds a file name or a time in its gzip header"
done

# Errors and warnings fail; what else lintian says is shown.
if [ "${LINTIAN:-}" != off ]; then
    status=0
    lintian --fail-on error,warning --display-level '>=pedantic' "${checked[@]}" >"$work/lintian.txt" 2>&1 ||
        status=$?
    echo "lintian: $(grep -cv '^running with root privileges' "$work/lintian.txt") tags"
    grep -v '^running with root privileges' "$work/lintian.txt" || true
    [ "$status" -eq 0 ] || fault "lintian finds an error or a warning in the packages"
fi
exit "$bad"
