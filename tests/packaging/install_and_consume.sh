#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as a user would: the
# installed sjpp command, a program built with find_package(sjpp), the same
# program built with pkg-config, and the manual page, whose FILES must name the
# paths under the prefix (also when installed below DESTDIR). Then the
# installed tree is moved elsewhere and must still work: the command, and
# programs built against the moved tree, which load the moved library.
#
#   install_and_consume.sh --build DIR --version X.Y.Z --bindir D --libdir D
#       --includedir D --mandir D --docdir D --cmakedir D --pkgconfigdir D
#       [--cmake CMAKE] [--generator G] [--make-program P] [--cc CC]
#       [--flags="COMPILE AND LINK FLAGS"] [--static-command]
# The directories are relative to the prefix, as in the build's cache. With
# --static-command the installed command must load nothing (a static PIE;
# the sanitizer build links it dynamically).
# SJPP_KEEP_TEMP=1 keeps the temporary directory for a look afterwards.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
cmake_cmd=cmake generator=Ninja make_program='' cc=cc flags='' static_command=0
build='' version='' bindir='' libdir='' includedir='' mandir='' docdir='' cmakedir='' pkgconfigdir=''
while [ $# -gt 0 ]; do
    case $1 in
    --flags=*) flags=${1#--flags=}; shift; continue ;;
    --static-command) static_command=1; shift; continue ;;
    --build) build=$2 ;;
    --version) version=$2 ;;
    --bindir) bindir=$2 ;;
    --libdir) libdir=$2 ;;
    --includedir) includedir=$2 ;;
    --mandir) mandir=$2 ;;
    --docdir) docdir=$2 ;;
    --cmakedir) cmakedir=$2 ;;
    --pkgconfigdir) pkgconfigdir=$2 ;;
    --cmake) cmake_cmd=$2 ;;
    --generator) generator=$2 ;;
    --make-program) make_program=$2 ;;
    --cc) cc=$2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    [ $# -ge 2 ] || { echo "no value for $1" >&2; exit 2; }
    shift 2
done
for v in build version bindir libdir includedir mandir docdir cmakedir pkgconfigdir; do
    [ -n "${!v}" ] || { echo "missing --$v" >&2; exit 2; }
done
major=${version%%.*}

# shellcheck source=checks.sh
. "$here/checks.sh"

scratch_dir packaging

# Nothing of the caller's set-up may help the installed tree along.
unset LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR CPATH LIBRARY_PATH
prefix=$tmp/prefix

# Checks a program built against the installed tree at PREFIX: it loads the
# library of PREFIX, tries no library path relative to the current directory
# and runs the example.
#   check_consumer NAME WITH_O PROGRAM PREFIX
check_consumer() {
    local name=$1 with_o=$2 program=$3 at=$4
    loads_library_from "$program" "$at/$libdir" && pass "$name loads the installed library"
    if "$source_root/tests/check_load_paths.sh" "$program" >/dev/null; then
        pass "$name tries no library path relative to the current directory"
    else
        fail "$name tries library paths relative to the current directory"
    fi
    check_host "$name" "$with_o" "$program"
}

# Builds tests/packaging/consumer with find_package(sjpp) against PREFIX in
# DIR and checks it.
#   cmake_consumer NAME PREFIX DIR
cmake_consumer() {
    local name=$1 at=$2 dir=$3
    local configure_args=(-S "$here/consumer" -B "$dir" -G "$generator"
        -DCMAKE_PREFIX_PATH="$at" -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
    [ -n "$make_program" ] && configure_args+=(-DCMAKE_MAKE_PROGRAM="$make_program")
    [ -n "$flags" ] && configure_args+=(-DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags")
    if "$cmake_cmd" "${configure_args[@]}" >"$dir.configure.log" 2>&1 &&
        "$cmake_cmd" --build "$dir" >"$dir.build.log" 2>&1; then
        pass "$name configured and built"
        local found_dir
        found_dir=$(sed -n 's/^sjpp_DIR:PATH=//p' "$dir/CMakeCache.txt")
        [ "$found_dir" = "$at/$cmakedir" ] || fail "$name: find_package(sjpp) found '$found_dir', expected $at/$cmakedir"
        check_consumer "$name" 0 "$dir/consumer" "$at"
    else
        fail "$name with find_package(sjpp) did not configure or build:"
        cat "$dir.configure.log" "$dir.build.log" 2>/dev/null >&2
    fi
}

# Compiles tests/packaging/consumer/main.c with pkg-config against PREFIX
# into PROGRAM and checks it.
#   pkg_config_consumer NAME PREFIX PROGRAM
pkg_config_consumer() {
    local name=$1 at=$2 program=$3 pc_libdir
    pc_libdir=$(PKG_CONFIG_PATH=$at/$pkgconfigdir pkg-config --variable=libdir sjpp)
    # shellcheck disable=SC2046,SC2086
    if "$cc" -std=c99 -Wall -Wextra -pedantic -Werror $flags $(PKG_CONFIG_PATH=$at/$pkgconfigdir pkg-config --cflags sjpp) \
        -o "$program" "$here/consumer/main.c" $(PKG_CONFIG_PATH=$at/$pkgconfigdir pkg-config --libs sjpp) \
        -Wl,-rpath,"$pc_libdir" 2>"$program.log"; then
        pass "$name compiled with pkg-config --cflags --libs sjpp"
        check_consumer "$name" 1 "$program" "$at"
    else
        fail "$name with pkg-config did not compile:"
        cat "$program.log" >&2
    fi
}

# The paths the manual page's FILES section names for an install into PREFIX.
#   installed_paths PREFIX
installed_paths() {
    printf '%s\n' "$1/$libdir/libsjpp.so.$major" "$1/$includedir/sjpp.h" \
        "$1/$pkgconfigdir/sjpp.pc" "$1/$cmakedir/"
}

# The paths in the FILES section of a manual page, one a line.
#   files_section PAGE
files_section() {
    sed -n '/^\.SH FILES/,/^\.SH/s/^\.I //p' "$1"
}

echo "== install into $prefix"
if ! "$cmake_cmd" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "cmake --install"
    exit 1
fi

echo "== installed files"
lib_real=$libdir/libsjpp.so.$version
lib_soname=$libdir/libsjpp.so.$major
lib_link=$libdir/libsjpp.so
[ -f "$prefix/$lib_real" ] && [ ! -L "$prefix/$lib_real" ] || fail "$lib_real missing or not a file"
[ "$(readlink "$prefix/$lib_soname" 2>/dev/null)" = "libsjpp.so.$version" ] ||
    fail "$lib_soname is not a link to libsjpp.so.$version"
[ "$(readlink "$prefix/$lib_link" 2>/dev/null)" = "libsjpp.so.$major" ] ||
    fail "$lib_link is not a link to libsjpp.so.$major"
cmp -s "$source_root/include/sjpp.h" "$prefix/$includedir/sjpp.h" || fail "$includedir/sjpp.h missing or not the public header"
[ -x "$prefix/$bindir/sjpp" ] || fail "$bindir/sjpp missing or not executable"
for f in sjppConfig.cmake sjppConfigVersion.cmake sjppTargets.cmake; do
    [ -f "$prefix/$cmakedir/$f" ] || fail "$cmakedir/$f missing"
done
ls "$prefix/$cmakedir"/sjppTargets-*.cmake >/dev/null 2>&1 || fail "no per-configuration targets file in $cmakedir"
[ -f "$prefix/$pkgconfigdir/sjpp.pc" ] || fail "$pkgconfigdir/sjpp.pc missing"
[ -f "$prefix/$mandir/man1/sjpp.1" ] || fail "$mandir/man1/sjpp.1 missing"
cmp -s "$source_root/LICENSE" "$prefix/$docdir/LICENSE" || fail "$docdir/LICENSE missing or not the project's licence"
# Nothing else: no object library, no test program, no static library.
while IFS= read -r f; do
    case $f in
    "$lib_real" | "$lib_soname" | "$lib_link" | "$includedir/sjpp.h" | "$bindir/sjpp" | \
        "$cmakedir/sjppConfig.cmake" | "$cmakedir/sjppConfigVersion.cmake" | \
        "$cmakedir/sjppTargets.cmake" | "$cmakedir"/sjppTargets-*.cmake | \
        "$pkgconfigdir/sjpp.pc" | "$mandir/man1/sjpp.1" | "$docdir/LICENSE") ;;
    *) fail "unexpected installed file: $f" ;;
    esac
done < <(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
[ "$failures" -eq 0 ] && pass "the installed files are the expected ones"

echo "== installed library"
if "$source_root/tests/check_exports.sh" "$prefix/$lib_real" >/dev/null; then
    pass "the installed library exports only cpp_main"
else
    fail "the installed library exports more than cpp_main"
fi
soname=$(readelf -d "$prefix/$lib_real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libsjpp.so.$major" ] && pass "SONAME $soname" || fail "SONAME is '$soname', expected libsjpp.so.$major"

echo "== installed sjpp command"
host=$prefix/$bindir/sjpp
if [ "$static_command" = 1 ]; then
    loads_nothing "$host" && pass "the installed command loads no library"
fi
printf 'sjpp %s\n' "$version" >"$tmp/expected-version.txt"
rc=0
"$host" --version >"$tmp/version.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "sjpp --version: result $rc"
same_bytes "sjpp --version" "$tmp/expected-version.txt" "$tmp/version.txt"
check_host installed-sjpp 0 "$host"

echo "== consumer built with find_package(sjpp)"
cmake_consumer consumer-cmake "$prefix" "$tmp/consumer-cmake"

echo "== consumer built with pkg-config"
if ! command -v pkg-config >/dev/null; then
    fail "pkg-config is not installed"
else
    export PKG_CONFIG_PATH=$prefix/$pkgconfigdir
    pc_version=$(pkg-config --modversion sjpp 2>&1) || true
    [ "$pc_version" = "$version" ] && pass "pkg-config version $pc_version" ||
        fail "pkg-config --modversion sjpp gives '$pc_version', expected $version"
    pc_libdir=$(pkg-config --variable=libdir sjpp)
    [ "$(cd "$pc_libdir" 2>/dev/null && pwd -P)" = "$(cd "$prefix/$libdir" && pwd -P)" ] ||
        fail "pkg-config libdir is '$pc_libdir', expected $prefix/$libdir"
    pc_includedir=$(pkg-config --variable=includedir sjpp)
    [ "$(cd "$pc_includedir" 2>/dev/null && pwd -P)" = "$(cd "$prefix/$includedir" && pwd -P)" ] ||
        fail "pkg-config includedir is '$pc_includedir', expected $prefix/$includedir"
    unset PKG_CONFIG_PATH
    pkg_config_consumer consumer-pkg-config "$prefix" "$tmp/consumer-pc"
fi

echo "== manual page"
man_page=$prefix/$mandir/man1/sjpp.1
if [ -f "$man_page" ]; then
    grep -q '^\.TH SJPP 1 .*"sjpp '"$version"'"' "$man_page" && pass "sjpp.1 names version $version" ||
        fail "sjpp.1 has no .TH line naming sjpp $version"
    grep -q '@[A-Z_]*@' "$man_page" && fail "sjpp.1 has an unreplaced @VARIABLE@"
    if command -v groff >/dev/null; then
        warnings=$(groff -man -ww -z "$man_page" 2>&1)
        [ -z "$warnings" ] && pass "groff reads sjpp.1 without warnings" || fail "groff warns about sjpp.1: $warnings"
        text=$(groff -man -Tascii "$man_page" 2>/dev/null | sed 's/.\x08//g')
        for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" DIAGNOSTICS EXAMPLES FILES; do
            printf '%s\n' "$text" | grep >/dev/null "^$section\$" || fail "sjpp.1 has no $section section"
        done
    else
        echo "note: groff not installed, the manual page is not rendered"
    fi
    installed_paths "$prefix" >"$tmp/expected-files.txt"
    files_section "$man_page" >"$tmp/man-files.txt"
    same_bytes "sjpp.1 FILES names the paths under the prefix" "$tmp/expected-files.txt" "$tmp/man-files.txt"
    while IFS= read -r path; do
        [ -e "$path" ] || fail "sjpp.1 FILES names $path, which is not installed"
    done <"$tmp/man-files.txt"
fi

# Installed with DESTDIR, the page names the prefix, not the staging tree.
stage=$tmp/stage staged_prefix=/opt/sjpp-staged
if DESTDIR=$stage "$cmake_cmd" --install "$build" --prefix "$staged_prefix" --component Command \
    >"$tmp/install-staged.log" 2>&1; then
    installed_paths "$staged_prefix" >"$tmp/expected-staged-files.txt"
    files_section "$stage$staged_prefix/$mandir/man1/sjpp.1" >"$tmp/man-staged-files.txt" 2>/dev/null || true
    same_bytes "sjpp.1 installed below DESTDIR names the paths under the prefix" \
        "$tmp/expected-staged-files.txt" "$tmp/man-staged-files.txt"
else
    cat "$tmp/install-staged.log" >&2
    fail "cmake --install with DESTDIR"
fi

echo "== installed tree moved elsewhere"
moved=$tmp/moved
mv "$prefix" "$moved"
if [ "$static_command" = 1 ]; then
    loads_nothing "$moved/$bindir/sjpp" && pass "the moved command loads no library"
fi
check_host moved-sjpp 0 "$moved/$bindir/sjpp"
moved_libdir=$(PKG_CONFIG_PATH=$moved/$pkgconfigdir pkg-config --variable=libdir sjpp 2>/dev/null || true)
[ "$(cd "$moved_libdir" 2>/dev/null && pwd -P)" = "$(cd "$moved/$libdir" && pwd -P)" ] &&
    pass "sjpp.pc follows the moved tree" ||
    fail "sjpp.pc does not follow the moved tree: libdir '$moved_libdir'"
cmake_consumer moved-consumer-cmake "$moved" "$tmp/moved-consumer-cmake"
pkg_config_consumer moved-consumer-pkg-config "$moved" "$tmp/moved-consumer-pc"

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "all packaging checks passed"
