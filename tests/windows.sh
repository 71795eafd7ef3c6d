#!/usr/bin/env bash
# Builds sjpp.dll and sjpp.exe with mingw-w64 in build-win/, checks what the
# binaries export and import, and runs the black-box cases against sjpp.exe
# under wine: the common cases, the Windows-only cases, and the reload cases
# against a host that unloads and reloads the DLL between calls.
# As root, missing Debian packages and the ja_JP.UTF-8 locale are installed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
build=$root/build-win
bin=$build/bin
objdump=x86_64-w64-mingw32-objdump
wine=/usr/lib/wine/wine64

say() { printf '%s\n' "windows.sh: $*"; }
fail() { printf '%s\n' "windows.sh: $*" >&2; exit 1; }

# --- tools -----------------------------------------------------------------

ensure_windows_tools

# Wine takes the ANSI code page of the process (932) from the locale.
if ! LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8; then
    if [ "$(id -u)" -eq 0 ]; then
        say "generating the locale ja_JP.UTF-8"
        localedef -f UTF-8 -i ja_JP ja_JP.UTF-8
    else
        mkdir -p "$build/locale"
        localedef -f UTF-8 -i ja_JP "$build/locale/ja_JP.UTF-8" || true
        export LOCPATH="$build/locale"
    fi
    LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8 || fail "no locale ja_JP.UTF-8"
fi

# --- build -----------------------------------------------------------------

cmake -G Ninja -B "$build" -S "$root" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DSJPP_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" >/dev/null || { ninja -C "$build"; fail "the Windows build failed"; }

# --- what the binaries export and import -------------------------------------

# The names in the export table of a PE file, one per line.
exports() {
    "$objdump" -p "$1" | awk '
        /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
        table && /^[ \t]*$/ { table = 0 }
        table { sub(/^[ \t]*\[ *[0-9]+\][ \t]*/, ""); print }'
}

# The DLLs a PE file imports, one per line.
imports() { "$objdump" -p "$1" | sed -n 's/^[ \t]*DLL Name: //p'; }

status=0
names=$(exports "$bin/sjpp.dll")
if [ "$names" != cpp_main ]; then
    printf 'windows.sh: sjpp.dll must export cpp_main alone; it exports:\n%s\n' "$names" >&2
    status=1
fi
for file in sjpp.dll sjpp.exe reload_host.exe; do
    foreign=$(imports "$bin/$file" | grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
    if [ -n "$foreign" ]; then
        printf 'windows.sh: %s needs DLLs that Windows does not have:\n%s\n' "$file" "$foreign" >&2
        status=1
    fi
    [ -n "$(imports "$bin/$file")" ] || { say "$file: no import table found"; status=1; }
done
[ "$status" -eq 0 ] || exit 1
say "sjpp.dll exports only cpp_main; the binaries import only system DLLs"

# --- the cases under wine ----------------------------------------------------

[ -x "$wine" ] || fail "$wine not found"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES='mscoree,mshtml='
mkdir -p "$WINEPREFIX"
# One server for the whole run, so each case does not start its own; a server
# left over from an interrupted run is ended first.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
# Creates or updates the prefix; what it prints would end up in the first case.
wineboot -i >/dev/null 2>&1 || true
version=$("$wine" "$bin/sjpp.exe" --version 2>&1) || true
case $version in
"sjpp "*) ;;
*) fail "wine cannot run sjpp.exe: '$wine $bin/sjpp.exe --version' gave: $version" ;;
esac

run_cases() {
    python3 "$root/tests/run_cases.py" --utf8-names --skip-tag posix-only --skip-tag as-user-nobody "$@"
}

say "common cases against sjpp.exe"
run_cases --host "'$wine' '$bin/sjpp.exe'" --case-dir "$root/tests/cases" || status=1
say "Windows cases against sjpp.exe"
run_cases --host "'$wine' '$bin/sjpp.exe'" --case-dir "$root/tests/cases-windows" || status=1
say "reload cases against reload_host.exe"
run_cases --host "'$wine' '$bin/reload_host.exe'" --case-dir "$root/tests/windows/reload-cases" || status=1
exit "$status"
