#!/usr/bin/env bash
# Builds the Linux archive with scripts/package_linux.sh (in a build
# directory of its own, in the temporary directory) and checks it as a user
# gets it: its entries (names, modes, owners, link targets), its README,
# LICENSE and header; then, unpacked into a directory whose path has blanks
# and moved to another such directory, the command runs from it and loads
# nothing, and programs built against it with pkg-config and with
# find_package(sjpp) load its library and run.
#
#   linux_archive.sh VERSION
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
scratch_dir linux-archive
unset LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR CPATH LIBRARY_PATH

if ! SJPP_LINUX_BUILD=$tmp/build "$root/scripts/package_linux.sh" "$tmp/dist" >"$tmp/package.log" 2>&1; then
    cat "$tmp/package.log" >&2
    echo "FAIL: scripts/package_linux.sh" >&2
    exit 1
fi
name=sjpp-$version-linux-$(uname -m)
archive=$tmp/dist/$name.tar.gz
[ -f "$archive" ] || { echo "FAIL: no $archive" >&2; exit 1; }

echo "== entries of $name.tar.gz"
tar -tvzf "$archive" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; i++) line = line " " $i; print line }' \
    >"$tmp/entries.txt"
d='drwxr-xr-x 0/0' f='-rw-r--r-- 0/0' x='-rwxr-xr-x 0/0' l='lrwxrwxrwx 0/0'
cat >"$tmp/expected-entries.txt" <<EOF
$d $name/
$f $name/LICENSE
$f $name/README.md
$d $name/bin/
$x $name/bin/sjpp
$d $name/include/
$f $name/include/sjpp.h
$d $name/lib/
$d $name/lib/cmake/
$d $name/lib/cmake/sjpp/
$f $name/lib/cmake/sjpp/sjppConfig.cmake
$f $name/lib/cmake/sjpp/sjppConfigVersion.cmake
$f $name/lib/cmake/sjpp/sjppTargets-release.cmake
$f $name/lib/cmake/sjpp/sjppTargets.cmake
$l $name/lib/libsjpp.so -> libsjpp.so.$major
$l $name/lib/libsjpp.so.$major -> libsjpp.so.$version
$f $name/lib/libsjpp.so.$version
$d $name/lib/pkgconfig/
$f $name/lib/pkgconfig/sjpp.pc
$d $name/share/
$d $name/share/man/
$d $name/share/man/man1/
$f $name/share/man/man1/sjpp.1
EOF
if cmp -s "$tmp/expected-entries.txt" "$tmp/entries.txt"; then
    pass "the archive holds the expected entries"
else
    fail "the archive's entries differ from the expected ones:"
    diff "$tmp/expected-entries.txt" "$tmp/entries.txt" >&2 || true
fi

unpacked="$tmp/unpacked here"
mkdir -p "$unpacked"
tar -xzf "$archive" -C "$unpacked"
top=$unpacked/$name
cmp -s "$root/include/sjpp.h" "$top/include/sjpp.h" && pass "include/sjpp.h is the public header" ||
    fail "include/sjpp.h is not the public header"
cmp -s "$root/LICENSE" "$top/LICENSE" && pass "LICENSE is the project's" || fail "LICENSE is not the project's"
glibc_floor=$(objdump -T "$top/lib/libsjpp.so.$version" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' |
    sort -uV | tail -n 1)
grep -q "GNU C library\$" "$top/README.md" && grep -q "^  $glibc_floor or later" "$top/README.md" &&
    pass "README.md names the glibc the library needs: $glibc_floor" ||
    fail "README.md does not name glibc $glibc_floor as the floor"
grep -q '@[A-Z_]*@' "$top/README.md" && fail "README.md has an unreplaced @VARIABLE@"
floors=$(tr '\n' ' ' <"$root/README.md" | grep -o 'glibc [0-9][0-9.]* or  *later' | tr -s ' ' | sort -u || true)
[ "$floors" = "glibc $glibc_floor or later" ] && pass "the project's README names glibc $glibc_floor as the floor" ||
    fail "the project's README names '$floors' as the floor, the library needs glibc $glibc_floor"
grep -q "^\.I /opt/$name/lib/libsjpp.so.$major\$" "$top/share/man/man1/sjpp.1" &&
    pass "the manual page names the library under /opt/$name" ||
    fail "the manual page does not name /opt/$name/lib/libsjpp.so.$major"
for file in "lib/libsjpp.so.$version" bin/sjpp; do
    grep -qE '\] \.(symtab|debug_info) ' <<<"$(readelf -SW "$top/$file")" && fail "$file is not stripped" ||
        pass "$file is stripped"
done

# Checks the tree at TOP: the command, and programs built against it.
#   check_tree LABEL TOP
check_tree() {
    local label=$1 at=$2
    loads_nothing "$at/bin/sjpp" && pass "$label: the command loads no library"
    check_host "$label-sjpp" 0 "$at/bin/sjpp"
    if make_pkg_config_consumer "$label-pkg-config" "$at/lib/pkgconfig" "$tmp/$label-consumer-pc" "$at/lib"; then
        loads_library_from "$tmp/$label-consumer-pc" "$at/lib" && pass "$label: the pkg-config program loads the archive's library"
        check_host "$label-pkg-config" 1 "$tmp/$label-consumer-pc"
    fi
    if cmake_prefix_consumer "$label-cmake" "$at" "$tmp/$label-consumer-cmake"; then
        loads_library_from "$tmp/$label-consumer-cmake/consumer" "$at/lib" &&
            pass "$label: the CMake program loads the archive's library"
        check_host "$label-cmake" 0 "$tmp/$label-consumer-cmake/consumer"
    fi
}

echo "== unpacked into '$unpacked'"
check_tree unpacked "$top"

echo "== moved"
moved="$tmp/moved elsewhere/sjpp 1"
mkdir -p "$(dirname "$moved")"
mv "$top" "$moved"
check_tree moved "$moved"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the Linux archive failed" >&2
    exit 1
fi
echo "all checks of the Linux archive passed"
