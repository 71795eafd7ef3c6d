#!/usr/bin/env bash
# The Windows tests, one run (test.sh calls it): builds sjpp.dll, sjpp.exe,
# library_host.exe and reload_host.exe with mingw-w64 in build-win/, checks
# what the binaries export and import, runs the black-box cases under wine
# (the common cases in tests/cases and the Windows-only ones in cases/ against
# sjpp.exe, and again against library_host.exe, which loads sjpp.dll with
# LoadLibrary; the reload cases in reload-cases/ against a host that unloads
# and reloads the DLL between calls), then tests the release archive
# (release_zip.sh).
# As root, missing Debian packages and the ja_JP.UTF-8 locale are installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-win
bin=$build/bin
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
# shellcheck source=scripts/pe_tools.sh
. "$root/scripts/pe_tools.sh"
# shellcheck source=tests/windows/common.sh
. "$here/common.sh"

say() { printf '%s\n' "windows/run.sh: $*"; }
fail() { printf '%s\n' "windows/run.sh: $*" >&2; exit 1; }

ensure_windows_tools

# --- build -----------------------------------------------------------------

cmake -G Ninja -B "$build" -S "$root" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DSJPP_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" >/dev/null || { ninja -C "$build"; fail "the Windows build failed"; }

# --- what the binaries export and import -------------------------------------

status=0
names=$(pe_exports "$bin/sjpp.dll")
if [ "$names" != cpp_main ]; then
    printf 'windows/run.sh: sjpp.dll must export cpp_main alone; it exports:\n%s\n' "$names" >&2
    status=1
fi
for file in sjpp.dll sjpp.exe library_host.exe reload_host.exe; do
    imported=$(pe_imports "$bin/$file")
    foreign=$(printf '%s\n' "$imported" | foreign_dlls)
    if [ -n "$foreign" ]; then
        printf 'windows/run.sh: %s needs DLLs that Windows does not have:\n%s\n' "$file" "$foreign" >&2
        status=1
    fi
    [ -n "$imported" ] || { say "$file: no import table found"; status=1; }
done
# The command is linked from the library's objects: it does not need the DLL.
if pe_imports "$bin/sjpp.exe" | grep -ix sjpp.dll >/dev/null; then
    say "sjpp.exe imports sjpp.dll"
    status=1
fi
[ "$status" -eq 0 ] || exit 1
say "sjpp.dll exports only cpp_main; sjpp.exe needs no sjpp.dll; the binaries import only system DLLs"

# README's Windows snippet compiles clean with mingw-w64.
"$root/tests/readme_snippets.sh" "$root/README.md" "$root/include" --windows x86_64-w64-mingw32-gcc-win32 ||
    fail "README's Windows snippet does not compile clean"

# --- the cases under wine ----------------------------------------------------

trap wine_stop EXIT
trap 'exit 130' INT TERM
wine_start "$build" || fail "wine cannot be set up"
version=$(run_wine "$bin/sjpp.exe" --version 2>&1) || true
case $version in
"sjpp "*) ;;
*) fail "wine cannot run sjpp.exe: '$wine $bin/sjpp.exe --version' gave: $version" ;;
esac

# The runner and the wine it starts run in the locale that gives code page 932.
run_cases() {
    LC_ALL=$wine_locale python3 "$root/tests/run_cases.py" --utf8-names \
        --skip-tag posix-only --skip-tag as-user-nobody "$@"
}

say "common cases against sjpp.exe"
run_cases --host "'$wine' '$bin/sjpp.exe'" --case-dir "$root/tests/cases" || status=1
say "Windows cases against sjpp.exe"
run_cases --host "'$wine' '$bin/sjpp.exe'" --case-dir "$here/cases" || status=1
say "common cases against sjpp.dll, loaded by library_host.exe"
run_cases --library --host "'$wine' '$bin/library_host.exe'" --case-dir "$root/tests/cases" || status=1
say "Windows cases against sjpp.dll, loaded by library_host.exe"
run_cases --library --host "'$wine' '$bin/library_host.exe'" --case-dir "$here/cases" || status=1
say "reload cases against reload_host.exe"
run_cases --host "'$wine' '$bin/reload_host.exe'" --case-dir "$here/reload-cases" || status=1
wine_stop

# --- the release archive -------------------------------------------------------

say "the release archive"
"$here/release_zip.sh" || status=1
exit "$status"
