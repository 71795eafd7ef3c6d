#!/usr/bin/env bash
# Builds the Debian packages with scripts/package_debian.sh (in a build
# directory of its own, in the temporary directory) and checks them as a
# user and as Debian's tools see them: each package's files (names, modes,
# owners, link targets), its control files and fields, its copyright and
# changelog, stripped binaries, lintian with no error and no warning; then
# the packages unpacked with dpkg -x into a tree whose path has a blank, the
# command run from it, and programs built against it with pkg-config and
# with find_package(sjpp).
#
#   debian_packages.sh VERSION
#
# SJPP_KEEP_TEMP=1 keeps the temporary directory.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail
export LC_ALL=C
[ $# -eq 1 ] || { echo "usage: $0 VERSION" >&2; exit 2; }
version=$1
major=${version%%.*}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/packaging/checks.sh
. "$here/checks.sh"
scratch_dir debian
unset LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR CPATH LIBRARY_PATH

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
if ! SJPP_DEB_BUILD=$tmp/build "$root/scripts/package_debian.sh" "$tmp/dist" >"$tmp/package.log" 2>&1; then
    cat "$tmp/package.log" >&2
    echo "FAIL: scripts/package_debian.sh" >&2
    exit 1
fi
deb() { echo "$tmp/dist/${1}_${version}_$arch.deb"; }
for pkg in libsjpp1 libsjpp-dev sjpp; do
    [ -f "$(deb "$pkg")" ] || { echo "FAIL: no $(deb "$pkg")" >&2; exit 1; }
done
lib=usr/lib/$multiarch

echo "== files of each package"
# Mode, owner and name (with a link's target) of every entry, in order.
contents() {
    dpkg-deb -c "$1" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; i++) line = line " " $i; print line }'
}
d='drwxr-xr-x root/root' f='-rw-r--r-- root/root' x='-rwxr-xr-x root/root' l='lrwxrwxrwx root/root'
cat >"$tmp/expected-libsjpp1.txt" <<EOF
$d ./
$d ./usr/
$d ./usr/lib/
$d ./$lib/
$f ./$lib/libsjpp.so.$version
$d ./usr/share/
$d ./usr/share/doc/
$d ./usr/share/doc/libsjpp1/
$f ./usr/share/doc/libsjpp1/changelog.gz
$f ./usr/share/doc/libsjpp1/copyright
$l ./$lib/libsjpp.so.$major -> libsjpp.so.$version
EOF
cat >"$tmp/expected-libsjpp-dev.txt" <<EOF
$d ./
$d ./usr/
$d ./usr/include/
$f ./usr/include/sjpp.h
$d ./usr/lib/
$d ./$lib/
$d ./$lib/cmake/
$d ./$lib/cmake/sjpp/
$f ./$lib/cmake/sjpp/sjppConfig.cmake
$f ./$lib/cmake/sjpp/sjppConfigVersion.cmake
$f ./$lib/cmake/sjpp/sjppTargets-release.cmake
$f ./$lib/cmake/sjpp/sjppTargets.cmake
$d ./$lib/pkgconfig/
$f ./$lib/pkgconfig/sjpp.pc
$d ./usr/share/
$d ./usr/share/doc/
$d ./usr/share/doc/libsjpp-dev/
$f ./usr/share/doc/libsjpp-dev/changelog.gz
$f ./usr/share/doc/libsjpp-dev/copyright
$l ./$lib/libsjpp.so -> libsjpp.so.$major
EOF
cat >"$tmp/expected-sjpp.txt" <<EOF
$d ./
$d ./usr/
$d ./usr/bin/
$x ./usr/bin/sjpp
$d ./usr/share/
$d ./usr/share/doc/
$d ./usr/share/doc/sjpp/
$f ./usr/share/doc/sjpp/changelog.gz
$f ./usr/share/doc/sjpp/copyright
$d ./usr/share/lintian/
$d ./usr/share/lintian/overrides/
$f ./usr/share/lintian/overrides/sjpp
$d ./usr/share/man/
$d ./usr/share/man/man1/
$f ./usr/share/man/man1/sjpp.1.gz
EOF
for pkg in libsjpp1 libsjpp-dev sjpp; do
    contents "$(deb "$pkg")" >"$tmp/contents-$pkg.txt"
    if cmp -s "$tmp/expected-$pkg.txt" "$tmp/contents-$pkg.txt"; then
        pass "$pkg holds the expected files"
    else
        fail "$pkg: files differ from the expected ones:"
        diff "$tmp/expected-$pkg.txt" "$tmp/contents-$pkg.txt" >&2 || true
    fi
done

echo "== control files"
# The control archive's members: no maintainer script in any package.
control_members() {
    dpkg-deb --ctrl-tarfile "$1" | tar -tf - | sort
}
printf '%s\n' ./ ./control ./md5sums ./shlibs ./symbols ./triggers >"$tmp/expected-control-libsjpp1.txt"
printf '%s\n' ./ ./control ./md5sums >"$tmp/expected-control-libsjpp-dev.txt"
printf '%s\n' ./ ./control ./md5sums >"$tmp/expected-control-sjpp.txt"
for pkg in libsjpp1 libsjpp-dev sjpp; do
    control_members "$(deb "$pkg")" >"$tmp/control-$pkg.txt"
    same_bytes "$pkg: control files (no maintainer scripts)" "$tmp/expected-control-$pkg.txt" "$tmp/control-$pkg.txt"
done
mkdir "$tmp/control-libsjpp1"
dpkg-deb -e "$(deb libsjpp1)" "$tmp/control-libsjpp1"
printf 'activate-noawait ldconfig\n' >"$tmp/expected-triggers.txt"
same_bytes "libsjpp1 triggers ldconfig, without waiting" "$tmp/expected-triggers.txt" "$tmp/control-libsjpp1/triggers"
printf 'libsjpp %s libsjpp1 (>= %s)\n' "$major" "$version" >"$tmp/expected-shlibs.txt"
same_bytes "libsjpp1 shlibs" "$tmp/expected-shlibs.txt" "$tmp/control-libsjpp1/shlibs"

echo "== control fields"
mkdir "$tmp/x"
glibc_floor=$(dpkg-deb --fsys-tarfile "$(deb libsjpp1)" | tar -xOf - "./$lib/libsjpp.so.$version" >"$tmp/x/lib.so" &&
    objdump -T "$tmp/x/lib.so" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' | sort -uV | tail -n 1)
# field PACKAGE FIELD EXPECTED: the field's value (empty: no such field).
field() {
    local value
    value=$(dpkg-deb -f "$(deb "$1")" "$2")
    [ "$value" = "$3" ] && pass "$1 $2: ${3:-(none)}" || fail "$1 $2 is '$value', expected '${3:-(none)}'"
}
for pkg in libsjpp1 libsjpp-dev sjpp; do
    field "$pkg" Package "$pkg"
    field "$pkg" Source sjpp
    field "$pkg" Version "$version"
    field "$pkg" Architecture "$arch"
    field "$pkg" Priority optional
    field "$pkg" Maintainer 'sjpp authors <sjpp@example.org>'
    field "$pkg" Pre-Depends ''
    # Read whole first: a reader that stops early would end dpkg-deb with
    # SIGPIPE, which pipefail takes for a failure.
    description=$(dpkg-deb -f "$(deb "$pkg")" Description)
    synopsis=${description%%$'\n'*}
    long=$(printf '%s\n' "$description" | tail -n +2 | grep -c .)
    case $synopsis in
    "preprocessor for Shift_JIS C-style source text"*) pass "$pkg has a synopsis: $synopsis" ;;
    *) fail "$pkg: synopsis '$synopsis'" ;;
    esac
    [ "$long" -ge 3 ] && pass "$pkg has a long description" || fail "$pkg: long description of $long lines"
done
field libsjpp1 Depends "libc6 (>= $glibc_floor)"
field libsjpp-dev Depends "libsjpp1 (= $version)"
field sjpp Depends ''
field libsjpp1 Section libs
field libsjpp-dev Section libdevel
field sjpp Section devel
field libsjpp1 Multi-Arch same
field libsjpp-dev Multi-Arch same
field sjpp Multi-Arch foreign

echo "== unpacked with dpkg -x"
tree="$tmp/unpacked tree"
for pkg in libsjpp1 libsjpp-dev sjpp; do
    mkdir -p "$tree-$pkg"
    dpkg -x "$(deb "$pkg")" "$tree-$pkg"
    dpkg -x "$(deb "$pkg")" "$tree"
    # Installed-Size as dpkg-gencontrol counts: KiB per file, rounded up, 1 per other entry.
    counted=$(python3 - "$tree-$pkg" <<'EOF'
import math, os, sys
total = 0
for top, dirs, files in os.walk(sys.argv[1]):
    total += 1
    for name in files:
        path = os.path.join(top, name)
        total += 1 if os.path.islink(path) else math.ceil(os.lstat(path).st_size / 1024)
print(total)
EOF
)
    field "$pkg" Installed-Size "$counted"
    # md5sums names every file, with its sum.
    dpkg-deb --ctrl-tarfile "$(deb "$pkg")" | tar -xOf - ./md5sums >"$tmp/md5sums-$pkg.txt"
    (cd "$tree-$pkg" && find . -type f -printf '%P\0' | sort -z | xargs -0 md5sum) >"$tmp/md5sums-expected-$pkg.txt"
    same_bytes "$pkg md5sums" "$tmp/md5sums-expected-$pkg.txt" "$tmp/md5sums-$pkg.txt"

    # The licence in Debian's format, the project's LICENSE inside it.
    copyright=$tree/usr/share/doc/$pkg/copyright
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$(head -n 1 "$copyright")" &&
        pass "$pkg copyright is in the machine-readable format" || fail "$pkg copyright: no Format line"
    { sed -n 's/^Copyright: /Copyright (c) /p' "$copyright"; } >"$tmp/copyright-holder.txt"
    grep '^Copyright (c) ' "$root/LICENSE" >"$tmp/license-holder.txt"
    same_bytes "$pkg copyright holder" "$tmp/license-holder.txt" "$tmp/copyright-holder.txt"
    grep -qx 'License: Expat' "$copyright" && pass "$pkg licence named Expat" || fail "$pkg copyright names no Expat licence"
    sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$tmp/copyright-text.txt"
    sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE" >"$tmp/license-text.txt"
    same_bytes "$pkg copyright holds the licence text" "$tmp/license-text.txt" "$tmp/copyright-text.txt"
    gzip -dc "$tree/usr/share/doc/$pkg/changelog.gz" >"$tmp/changelog.txt"
    same_bytes "$pkg changelog" "$root/scripts/debian/changelog" "$tmp/changelog.txt"
done
changelog_version=$(dpkg-parsechangelog -l "$tmp/changelog.txt" -S Version)
[ "$changelog_version" = "$version" ] && pass "the changelog's last entry is $version" ||
    fail "the changelog's last entry is $changelog_version"

# Stripped as Debian strips: no symbol table, no debugging sections, no .comment.
for file in "$lib/libsjpp.so.$version" usr/bin/sjpp; do
    sections=$(readelf -SW "$tree/$file" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p' |
        grep -E '^(\.symtab|\.strtab|\.debug.*|\.comment|\.note)$' | tr '\n' ' ' || true)
    [ -z "$sections" ] && pass "$file is stripped" || fail "$file keeps $sections"
done
soname=$(readelf -d "$tree/$lib/libsjpp.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libsjpp.so.$major" ] && pass "SONAME $soname" || fail "SONAME '$soname'"
"$root/tests/check_exports.sh" "$tree/$lib/libsjpp.so.$version" >/dev/null &&
    pass "the packaged library exports only cpp_main" || fail "the packaged library exports more than cpp_main"
grep -q "^\.I /$lib/libsjpp.so.$major\$" <<<"$(gzip -dc "$tree/usr/share/man/man1/sjpp.1.gz")" &&
    pass "the manual page names /$lib/libsjpp.so.$major" || fail "the manual page does not name /$lib/libsjpp.so.$major"

echo "== the command from the unpacked tree"
loads_nothing "$tree/usr/bin/sjpp" && pass "the packaged command loads no library"
check_host packaged-sjpp 0 "$tree/usr/bin/sjpp"

echo "== programs built against the unpacked tree"
pc_dir=$tree/$lib/pkgconfig
# pkgconf writes a blank in a path as "\ ".
pc_libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir sjpp)
pc_libdir=${pc_libdir//\\ / }
[ "$(realpath "$pc_libdir")" = "$(realpath "$tree/$lib")" ] && pass "sjpp.pc gives the tree's library directory" ||
    fail "sjpp.pc gives libdir '$pc_libdir', not $tree/$lib"
if make_pkg_config_consumer deb-pkg-config "$pc_dir" "$tmp/consumer-pc" "$tree/$lib"; then
    loads_library_from "$tmp/consumer-pc" "$tree/$lib" && pass "the pkg-config program loads the tree's library"
    check_host deb-pkg-config 1 "$tmp/consumer-pc"
fi
if cmake_prefix_consumer deb-cmake "$tree/usr" "$tmp/consumer-cmake"; then
    found_dir=$(sed -n 's/^sjpp_DIR:PATH=//p' "$tmp/consumer-cmake/CMakeCache.txt")
    [ "$found_dir" = "$tree/$lib/cmake/sjpp" ] && pass "find_package(sjpp) found $lib/cmake/sjpp" ||
        fail "find_package(sjpp) found '$found_dir'"
    loads_library_from "$tmp/consumer-cmake/consumer" "$tree/$lib" && pass "the CMake program loads the tree's library"
    check_host deb-cmake 0 "$tmp/consumer-cmake/consumer"
fi

echo "== lintian"
if lintian --tag-display-limit 0 --show-overrides "$(deb libsjpp1)" "$(deb libsjpp-dev)" "$(deb sjpp)" \
    >"$tmp/lintian.txt" 2>&1; then
    pass "lintian ran"
else
    fail "lintian failed:"
    cat "$tmp/lintian.txt" >&2
fi
complaints=$(grep -E '^[EW]: ' "$tmp/lintian.txt" || true)
[ -z "$complaints" ] && pass "lintian: no error, no warning" || fail "lintian: $complaints"
# Each override is used, and says why it is there.
while IFS= read -r override; do
    grep -qxF "O: $override" "$tmp/lintian.txt" && pass "override in use: $override" ||
        fail "override not in use: $override"
done < <(grep -v '^#' "$root/scripts/debian/sjpp.lintian-overrides" | grep .)
awk '/^#/ { reason = 1; next } /./ && !reason { print } { reason = 0 }' "$root/scripts/debian/sjpp.lintian-overrides" |
    grep . >/dev/null && fail "an override without a comment giving its reason" || pass "every override gives its reason"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the Debian packages failed" >&2
    exit 1
fi
echo "all checks of the Debian packages passed"
