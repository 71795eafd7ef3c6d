#!/usr/bin/env bash
# Every C snippet of README.md compiles clean with -Wall -Werror: each block
# fenced ```c is compiled on its own (to an object file, against the public
# header). Blocks that include <windows.h> are left to the Windows tests,
# which pass --windows with mingw's compiler; without it they are skipped,
# with it only they are compiled.
#   readme_snippets.sh README INCLUDE_DIR [--windows CC]
set -euo pipefail
[ $# -eq 2 ] || [ $# -eq 4 ] || { echo "usage: $0 README INCLUDE_DIR [--windows CC]" >&2; exit 2; }
readme=$1 include=$2 windows_cc=
[ $# -eq 4 ] && windows_cc=$4
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-snippets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# One file per block, named after its first line in README.
awk -v dir="$tmp" '
    /^```c$/ { n++; file = sprintf("%s/snippet-%d-line-%d.c", dir, n, NR + 1); next }
    /^```/ && file { close(file); file = ""; next }
    file { print > file }' "$readme"
compiled=0 failures=0
for snippet in "$tmp"/snippet-*.c; do
    [ -e "$snippet" ] || continue
    name=${snippet#"$tmp"/}
    if grep -q '#include <windows.h>' "$snippet"; then
        [ -n "$windows_cc" ] || continue
        cc=$windows_cc
    else
        [ -z "$windows_cc" ] || continue
        cc=${CC:-cc}
    fi
    if "$cc" -std=c11 -Wall -Werror -I"$include" -c -o "$snippet.o" "$snippet" 2>"$snippet.log"; then
        echo "ok: $name compiles with $cc -Wall -Werror"
    else
        echo "FAIL: $name does not compile clean with $cc -Wall -Werror:" >&2
        cat "$snippet.log" >&2
        failures=$((failures + 1))
    fi
    compiled=$((compiled + 1))
done
[ "$compiled" -gt 0 ] || { echo "no C snippet found in $readme" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "$compiled README snippet(s) compile clean"
