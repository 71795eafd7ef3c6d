#!/bin/sh
# A C compiler reading sjpp's output names the right line with --gcc-lines:
# an error planted on line 5 of main.c, after two #includes ended by a line
# feed, is reported on main.c:5; without the option the same compiler names
# main.c:6, one too high (each marker after an #include carries the line
# plus one, as the format has it).
#
#   gcc_reads_the_lines.sh SJPP CC
set -eu

[ $# -eq 2 ] || { echo "usage: $0 SJPP CC" >&2; exit 2; }
sjpp=$(realpath "$1")
cc=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-gcc-lines.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

printf '#include "a.h"\n#include "b.h"\nint ok = A + B;\n\nint bad = no_such_name;\nint after = 0;\n' >main.c
printf '#define A 1\n' >a.h
printf '#define B 2\n#define C 3\n' >b.h

# The line the compiler names in its first error on main.c, as N.
error_line() {
    "$cc" -fsyntax-only -x c "$1" 2>&1 | sed -n 's/^main\.c:\([0-9][0-9]*\):[0-9]*: error: .*/\1/p' | head -n 1
}

"$sjpp" --gcc-lines -ogcc.c main.c || fail "sjpp --gcc-lines failed"
"$sjpp" -oplain.c main.c || fail "sjpp failed"
line=$(error_line gcc.c)
[ "$line" = 5 ] || fail "with --gcc-lines the compiler names line '$line', not 5: $("$cc" -fsyntax-only -x c gcc.c 2>&1)"
line=$(error_line plain.c)
[ "$line" = 6 ] || fail "without the option the compiler names line '$line', not 6 (one too high): $("$cc" -fsyntax-only -x c plain.c 2>&1)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "with --gcc-lines the compiler names the line of the source"
