#!/usr/bin/env bash
# Checks the Windows release archive as a user gets it: unpacks it into a
# temporary directory, looks at what it holds, runs its sjpp.exe under wine on
# the example, and builds small hosts against the unpacked tree (mingw-w64
# with pkg-config and libsjpp.dll.a, mingw-w64 with sjpp.lib, a CMake project
# with find_package(sjpp), and, when clang and lld-link are installed, an
# MSVC-style link with sjpp.lib) and runs them under wine too.
#
#   tests/windows/release_zip.sh [ZIP]
#
# Without ZIP the archive is first made with scripts/package_windows.sh, into
# the temporary directory (dist/ is left alone). run.sh calls it last. The
# example, the host's source and the checks are shared with the Linux
# packaging test in tests/packaging/. The tools it needs are installed as root
# (scripts/ensure_tools.sh). SJPP_KEEP_TEMP=1 keeps the temporary directory.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packaging=$root/tests/packaging
triplet=x86_64-w64-mingw32
cc=$triplet-gcc-win32
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
# shellcheck source=scripts/pe_tools.sh
. "$root/scripts/pe_tools.sh"
# shellcheck source=tests/windows/common.sh
. "$here/common.sh"
# shellcheck source=tests/packaging/checks.sh
. "$packaging/checks.sh"
die() { echo "release_zip.sh: $*" >&2; exit 1; }

ensure_windows_tools

scratch_dir windows-zip
cleanup() {
    wine_stop
    remove_scratch_dir
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The tools other than wine run in the C locale, so that their output is not
# translated.
export LC_ALL=C

if [ $# -ge 1 ]; then
    zip=$(realpath "$1")
else
    zip=$("$root/scripts/package_windows.sh" "$tmp/dist" | tail -n 1)
fi
[ -f "$zip" ] || die "no archive $zip"
zip_name=$(basename "$zip")
case $zip_name in
sjpp-*-win64.zip) ;;
*) die "$zip_name is not named sjpp-VERSION-win64.zip" ;;
esac
name=${zip_name%.zip}
version=${name#sjpp-}
version=${version%-win64}
project_version=$(sed -n 's/^project(sjpp VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$version" = "$project_version" ] || fail "archive version $version, project version $project_version"

echo "== contents of $zip_name"
python3 -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }' | sort >"$tmp/entries.txt"
sort >"$tmp/expected-entries.txt" <<EOF
$name/LICENSE
$name/README.md
$name/bin/sjpp.dll
$name/bin/sjpp.exe
$name/include/sjpp.h
$name/lib/cmake/sjpp/sjppConfig.cmake
$name/lib/cmake/sjpp/sjppConfigVersion.cmake
$name/lib/cmake/sjpp/sjppTargets.cmake
$name/lib/libsjpp.dll.a
$name/lib/pkgconfig/sjpp.pc
$name/lib/sjpp.def
$name/lib/sjpp.lib
EOF
# The per-configuration targets file is named after the build type.
grep -v "^$name/lib/cmake/sjpp/sjppTargets-[a-z]*\.cmake\$" "$tmp/entries.txt" >"$tmp/entries-fixed.txt" || true
grep "^$name/lib/cmake/sjpp/sjppTargets-[a-z]*\.cmake\$" "$tmp/entries.txt" >/dev/null ||
    fail "no per-configuration targets file in lib/cmake/sjpp"
if cmp -s "$tmp/expected-entries.txt" "$tmp/entries-fixed.txt"; then
    pass "the archive holds the expected files"
else
    fail "the archive's files differ from the expected ones:"
    diff "$tmp/expected-entries.txt" "$tmp/entries-fixed.txt" >&2 || true
fi

python3 -m zipfile -e "$zip" "$tmp/unpacked"
top=$tmp/unpacked/$name
[ -d "$top" ] || die "the archive has no directory $name"
cmp -s "$root/include/sjpp.h" "$top/include/sjpp.h" && pass "include/sjpp.h is the public header" ||
    fail "include/sjpp.h is not the public header"
cmp -s "$root/README.md" "$top/README.md" && pass "README.md is the project's" || fail "README.md is not the project's"
cmp -s "$root/LICENSE" "$top/LICENSE" && pass "LICENSE is the project's" || fail "LICENSE is not the project's"

echo "== the DLL, the .def file and the import libraries"
exports=$(pe_exports "$top/bin/sjpp.dll")
[ "$exports" = cpp_main ] && pass "sjpp.dll exports cpp_main alone" || fail "sjpp.dll exports: $exports"
def_text=$(tr -d '\r' <"$top/lib/sjpp.def" | sed 's/^[ \t]*//; s/[ \t]*$//' | grep -v '^$' | tr '\n' ' ')
[ "$def_text" = "LIBRARY sjpp.dll EXPORTS cpp_main " ] && pass "sjpp.def names sjpp.dll and cpp_main" ||
    fail "sjpp.def is '$def_text'"
for lib in libsjpp.dll.a sjpp.lib; do
    symbols=$("$triplet-nm" "$top/lib/$lib" 2>/dev/null | awk '$2 == "I" || $2 == "T" { print $3 }' | sort -u | tr '\n' ' ')
    case " $symbols" in
    *" __imp_cpp_main "*) pass "$lib defines __imp_cpp_main" ;;
    *) fail "$lib has no __imp_cpp_main: $symbols" ;;
    esac
done
for file in bin/sjpp.dll bin/sjpp.exe; do
    imported=$(pe_imports "$top/$file")
    foreign=$(printf '%s\n' "$imported" | foreign_dlls)
    if [ -z "$imported" ]; then
        fail "$file: no import table found"
    elif [ -n "$foreign" ]; then
        fail "$file needs DLLs that Windows does not have: $foreign"
    else
        pass "$file imports only system DLLs"
    fi
done

echo "== wine prefix"
wine_start "$tmp" || die "wine cannot be set up"

# Runs a Windows program under wine on the example and on a missing input.
#   check_program NAME EXE [ARGS...]
# ARGS replace the usual arguments when the program takes none of its own.
check_program() {
    local name=$1 exe=$2
    shift 2
    local work=$tmp/run-$name rc=0
    rm -rf "$work"
    cp -R "$packaging/example" "$work"
    if [ $# -eq 0 ]; then
        set -- -Iinc -DLANG_JA -DCOUNT=3 main.c
    fi
    (cd "$work" && run_wine "$exe" "$@" >result.out 2>stderr.txt) || rc=$?
    [ "$rc" -eq 0 ] || fail "$name: result $rc on the example, expected 0"
    [ -s "$work/stderr.txt" ] && { fail "$name: messages on the example:"; cat "$work/stderr.txt" >&2; }
    same_bytes "$name: example output" "$packaging/example/expected.out" "$work/result.out"
    return 0
}

# The failure path and -o, for programs that pass their arguments on.
check_failure_and_output_file() {
    local name=$1 exe=$2 work=$tmp/run-$1-o rc=0
    rm -rf "$work"
    cp -R "$packaging/example" "$work"
    (cd "$work" && run_wine "$exe" -Iinc -DLANG_JA -DCOUNT=3 main.c -oresult.out >stdout.txt 2>stderr.txt) || rc=$?
    [ "$rc" -eq 0 ] || fail "$name -o: result $rc, expected 0"
    [ -s "$work/stdout.txt" ] && fail "$name -o: standard output not empty"
    if [ -f "$work/result.out" ]; then
        same_bytes "$name -o: output file" "$packaging/example/expected.out" "$work/result.out"
    else
        fail "$name -o: no output file"
    fi
    rc=0
    (cd "$work" && run_wine "$exe" missing.c -omissing.out >stdout.txt 2>stderr.txt) || rc=$?
    expect_missing_input_failure "$name" "$work" "$rc"
}

# Whether a Windows program imports sjpp.dll, that is, was linked with an import library.
imports_sjpp() {
    pe_imports "$1" | grep -ix sjpp.dll >/dev/null
}

echo "== sjpp.exe from the archive"
rc=0
run_wine "$top/bin/sjpp.exe" --version >"$tmp/version.txt" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "sjpp.exe --version: result $rc"
printf 'sjpp %s\r\n' "$version" >"$tmp/expected-version.txt"
same_bytes "sjpp.exe --version" "$tmp/expected-version.txt" "$tmp/version.txt"
check_program sjpp.exe "$top/bin/sjpp.exe"
check_failure_and_output_file sjpp.exe "$top/bin/sjpp.exe"
# The command has the preprocessor linked in: alone in a directory it works the same.
mkdir "$tmp/command-alone"
cp "$top/bin/sjpp.exe" "$tmp/command-alone/"
imports_sjpp "$tmp/command-alone/sjpp.exe" && fail "sjpp.exe imports sjpp.dll"
check_program sjpp.exe-alone "$tmp/command-alone/sjpp.exe"

# A host directory with sjpp.dll beside the program, as on Windows.
host_dir() {
    mkdir -p "$tmp/$1"
    cp "$top/bin/sjpp.dll" "$tmp/$1/"
    echo "$tmp/$1"
}

echo "== mingw-w64 host with pkg-config (libsjpp.dll.a)"
dir=$(host_dir host-pkg-config)
pc_flags=$(PKG_CONFIG_PATH=$top/lib/pkgconfig pkg-config --cflags --libs sjpp) || fail "pkg-config sjpp"
# shellcheck disable=SC2086
if "$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$dir/consumer.exe" "$packaging/consumer/main.c" $pc_flags \
    2>"$tmp/host-pkg-config.log"; then
    imports_sjpp "$dir/consumer.exe" && pass "linked with libsjpp.dll.a ($pc_flags)" || fail "the host does not import sjpp.dll"
    check_program mingw-pkg-config "$dir/consumer.exe"
    check_failure_and_output_file mingw-pkg-config "$dir/consumer.exe"
else
    fail "mingw-w64 host with pkg-config did not build:"
    cat "$tmp/host-pkg-config.log" >&2
fi

echo "== mingw-w64 host linked with sjpp.lib"
dir=$(host_dir host-lib)
if "$cc" -std=c99 -Wall -Wextra -pedantic -Werror -I"$top/include" -o "$dir/consumer.exe" \
    "$packaging/consumer/main.c" "$top/lib/sjpp.lib" 2>"$tmp/host-lib.log"; then
    imports_sjpp "$dir/consumer.exe" && pass "linked with sjpp.lib" || fail "the host does not import sjpp.dll"
    check_program mingw-sjpp.lib "$dir/consumer.exe"
else
    fail "mingw-w64 host with sjpp.lib did not build:"
    cat "$tmp/host-lib.log" >&2
fi

echo "== CMake host with find_package(sjpp)"
consumer_build=$tmp/host-cmake
if cmake -S "$packaging/consumer" -B "$consumer_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -Dsjpp_DIR="$top/lib/cmake/sjpp" \
    >"$tmp/host-cmake.log" 2>&1 && cmake --build "$consumer_build" >>"$tmp/host-cmake.log" 2>&1; then
    cp "$top/bin/sjpp.dll" "$consumer_build/"
    imports_sjpp "$consumer_build/consumer.exe" && pass "CMake host built with sjpp::sjpp" ||
        fail "the CMake host does not import sjpp.dll"
    check_program cmake-host "$consumer_build/consumer.exe"
else
    fail "CMake host with find_package(sjpp) did not build:"
    cat "$tmp/host-cmake.log" >&2
fi

echo "== MSVC-style link with sjpp.lib (clang, lld-link)"
if command -v clang >/dev/null && command -v lld-link >/dev/null; then
    dir=$(host_dir host-msvc)
    if clang --target=x86_64-pc-windows-msvc -std=c99 -Wall -Wextra -Werror -ffreestanding \
        -fno-stack-protector -O1 -I"$top/include" -c "$packaging/consumer/msvc_start.c" -o "$dir/start.obj" \
        2>"$tmp/host-msvc.log" &&
        lld-link /nologo /entry:start /subsystem:console /nodefaultlib /out:"$dir/consumer.exe" \
            "$dir/start.obj" "$top/lib/sjpp.lib" "/usr/$triplet/lib/libkernel32.a" >>"$tmp/host-msvc.log" 2>&1; then
        imports_sjpp "$dir/consumer.exe" && pass "lld-link linked with sjpp.lib" || fail "the host does not import sjpp.dll"
        check_program lld-link-sjpp.lib "$dir/consumer.exe"
    else
        fail "MSVC-style host did not build:"
        cat "$tmp/host-msvc.log" >&2
    fi
else
    echo "note: clang or lld-link not installed, the MSVC-style link is not tried"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of $zip_name failed" >&2
    exit 1
fi
echo "all checks of $zip_name passed"
